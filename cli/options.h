// The command line of `mites`: a command, options and files.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mites::cli {

struct Options {
  std::string command;
  std::vector<std::string> files;
  std::optional<std::string> key_file;
  bool force = false;
  bool quiet = false;
  // -o: the one input's output in place of the name the command gives it; "-" for standard output.
  std::optional<std::string> output;
  bool status = false;     // check: print nothing, say it all by the exit status
  bool recursive = false;  // -r: the folders named stand for the files under them
  bool remove_source = false;
  bool seal = false;         // encipher: also write FILE_c3.sig, the hash of the enciphered file
  bool ignore_seal = false;  // decipher: go on when the input does not match its seal
  // How many files encipher, decipher, hash and check work on at a time; 0
  // for one a processor core.
  unsigned jobs = 0;
  // The public-key commands: the public key file to encipher for (--to) or
  // to verify with (--from), the private key file (--key), and a new key
  // set's id, name and modulus size in bits (as given; the command checks them).
  std::optional<std::string> recipient_key;
  std::optional<std::string> signer_key;
  std::optional<std::string> private_key;
  // encipher --sign: the private key that signs each enciphered file.
  std::optional<std::string> signing_key;
  std::optional<std::string> id;
  std::optional<std::string> name;
  std::optional<std::string> bits;
  // The passphrases of private key files: --key-fd (a descriptor's number,
  // as given), --new-key-file (key passwd's new passphrase) and
  // --no-passphrase (key new writes the private key file unprotected); and
  // --out-dir, the folder key new writes to in place of the key folder.
  std::optional<std::string> key_fd;
  std::optional<std::string> new_key_file;
  bool no_passphrase = false;
  std::optional<std::string> out_dir;
};

// The parsed command line, or the reason it is not one.
struct ParseResult {
  std::optional<Options> options;
  std::string error;
};

ParseResult parse_options(const std::vector<std::string>& arguments);

}  // namespace mites::cli
