// The shape every command of `mites` has: it takes the parsed command line
// and returns the process's exit status (0 success, 1 an operation failed,
// 2 a usage error).
#pragma once

#include "cli/options.h"

namespace mites::cli {

using Command = int(const Options& options);

}  // namespace mites::cli
