// The public-key commands of `mites`: key sets, hybrid files and signatures.
// Each returns the process's exit status: 0 success, 1 an operation failed,
// 2 a usage error.
#pragma once

#include "cli/command.h"

namespace mites::cli {

// key new --id ID --name NAME [--bits N]: writes ID.r_exp and ID.r_key.
// key show KEYFILE: prints id, name, bits and what the file holds.
Command run_key;
// rsa-encipher --to ID.r_exp FILE...: writes FILE_rsa.
Command run_rsa_encipher;
// rsa-decipher --key ID.r_key FILE_rsa...: writes FILE.
Command run_rsa_decipher;
// sign --key ID.r_key FILE...: writes FILE.rsg.
Command run_sign;
// verify --from ID.r_exp FILE.rsg...: prints whether each signature holds.
Command run_verify;

}  // namespace mites::cli
