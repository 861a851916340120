// The public-key commands of `mites`: key sets, hybrid files and signatures.
// Each returns the process's exit status: 0 success, 1 an operation failed,
// 2 a usage error.
#pragma once

#include "cli/options.h"

namespace mites::cli {

// key new --id ID --name NAME [--bits N]: writes ID.r_exp and ID.r_key.
// key show KEYFILE: prints id, name, bits and what the file holds.
int run_key(const Options& options);
// rsa-encipher --to ID.r_exp FILE...: writes FILE_rsa.
int run_rsa_encipher(const Options& options);
// rsa-decipher --key ID.r_key FILE_rsa...: writes FILE.
int run_rsa_decipher(const Options& options);
// sign --key ID.r_key FILE...: writes FILE.rsg.
int run_sign(const Options& options);
// verify --from ID.r_exp FILE.rsg...: prints whether each signature holds.
int run_verify(const Options& options);

}  // namespace mites::cli
