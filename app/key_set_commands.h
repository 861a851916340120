// The commands of key-set holders in the window, with the key sets of the key
// folder (`mites key new`, `mites key import`): signing, verifying, and
// deciphering hybrid "_rsa" files. The file managers' Sign, Verify and
// Decipher actions run them through --sign, --verify and --decipher.
#pragma once

#include <string>
#include <vector>

class wxWindow;

namespace mites {

// Signs every file into FILE.rsg with one of the user's own key sets. As for
// the other commands, the questions come first (a file that cannot be read
// is refused, an existing FILE.rsg is replaced only after a Yes), then the
// key once: the only private key set of the key folder, or the one the user
// chooses, and its passphrase where it has one. Then each file is signed:
// one file ends in its own outcome box, several under one progress dialog in
// one results list (app/results_list.h), where the refusals and the kept
// signatures are listed too.
void run_sign(wxWindow* frame, const std::vector<std::string>& paths);

// Deciphers every "FILE_rsa" into FILE, in the same way as run_sign: the
// questions first, then the user's own key set once.
void run_hybrid_decipher(wxWindow* frame, const std::vector<std::string>& paths);

// Whether path names a hybrid file: it ends in "_rsa" after a name.
bool is_hybrid_file_name(const std::string& path);

// Checks the signature FILE.rsg of every file (named by itself or by its
// ".rsg" file) with the public part of one key set of the key folder: the
// only one, or the one the user says signed them. A box says whether the
// signature of one file holds; for several files one results list does.
void run_verify(wxWindow* frame, const std::vector<std::string>& paths);

// The file a name given to verify stands for: the name without ".rsg" when
// it ends so, else the name itself.
std::string file_verified_for(const std::string& given);

}  // namespace mites
