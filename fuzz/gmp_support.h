// GMP as the oracle of the long-number fuzz targets: the tests' oracle.
#pragma once

#include "support/gmp_oracle.h"

namespace mites::fuzz {

using gmp_oracle::Mpz;
using gmp_oracle::bytes_of;
using gmp_oracle::mpz_of;

}  // namespace mites::fuzz
