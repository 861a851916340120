// The public-key commands of `mites`: key sets, hybrid files and signatures.
// Each returns the process's exit status: 0 success, 1 an operation failed,
// 2 a usage error.
#pragma once

#include <optional>
#include <string>

#include "cli/command.h"
#include "cli/key_input.h"
#include "pubkey/keyset.h"

namespace mites::cli {

// key new --id ID --name NAME [--bits N] [--out-dir DIR] [--no-passphrase]:
//   writes ID.r_exp and ID.r_key (under a passphrase) into the key folder or DIR.
// key show KEYFILE|ID: prints id, name, bits, what the file holds, whether it
//   has a passphrase, and the fingerprint.
// key list: one line for each key set of the key folder.
// key import FILE.r_exp: copies a public key into the key folder.
// key passwd|protect|unprotect KEYFILE|ID: changes, gives or takes away the
//   passphrase of a private key file.
Command run_key;
// Each --to, --from and --key takes a key file's path or an id of the key folder.
// rsa-encipher --to ID.r_exp FILE...: writes FILE_rsa.
Command run_rsa_encipher;
// rsa-decipher --key ID.r_key FILE_rsa...: writes FILE.
Command run_rsa_decipher;
// sign --key ID.r_key FILE...: writes FILE.rsg.
Command run_sign;
// verify --from ID.r_exp FILE.rsg...: prints whether each signature holds.
Command run_verify;

// The public key a --to or --from value names (a path, or an id of the key
// folder); none after saying why.
std::optional<keyset> public_key_or_say(const std::string& value);

// The whole key set a --key or --sign value names, its passphrase taken from
// source when it is protected; none after saying why (a wrong passphrase,
// a file others can read).
std::optional<keyset> private_key_or_say(const std::string& value, PassphraseSource& source);

}  // namespace mites::cli
