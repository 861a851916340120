// An RSA key set: public exponent e, modulus n, private exponent d and the
// primes p and q, with the block length of the RSA block transform, an
// identifier (which names the export file) and the owner's name.
//
// The record enforces nothing; its state flag says what was tested:
// 0 untested (or a test failed), 1 public part only, 2 tested with d,
// 3 tested through p and q.
#pragma once

#include <cstdint>
#include <string>

#include "longnum/longnumber.h"

namespace mites {

// The values of keyset::state, what was tested of a key set.
namespace key_state {
inline constexpr std::int8_t untested = 0;          // nothing, or a test failed
inline constexpr std::int8_t public_part = 1;       // e and n only
inline constexpr std::int8_t tested_with_d = 2;     // the private exponent passed checkkey
inline constexpr std::int8_t tested_by_primes = 3;  // p and q passed checkkeycrt
}  // namespace key_state

class keyset {
 public:
  std::int8_t state = key_state::untested;
  longnumber e;
  longnumber n;
  longnumber d;
  longnumber p;
  longnumber q;
  std::int32_t blosiz = 0;  // block length in bytes of the RSA block transform
  std::string id;
  std::string name;

  // id "default", name "Jon Doe", every number zero, state 0.
  keyset();
  // The public part only: state 1, blosiz stored as given.
  keyset(const std::string& id, const std::string& name, std::int32_t blosiz, const longnumber& e,
         const longnumber& n);
  // With the private exponent: state 2 when checkkey passes, else 0. A blosiz
  // of 0 is replaced by fixblosiz(); any other value is stored as given.
  keyset(const std::string& id, const std::string& name, std::int32_t blosiz, const longnumber& e,
         const longnumber& n, const longnumber& d);
  // From the primes: n := p * q; state 3 when checkkeycrt passes, else 2 when
  // checkkey passes, else 0. blosiz as above.
  keyset(const std::string& id, const std::string& name, std::int32_t blosiz, const longnumber& e,
         const longnumber& p, const longnumber& q, const longnumber& d);

  keyset(const keyset& other);
  keyset& operator=(const keyset& other);

  // Caps blosiz at the largest block length n allows (its byte length less
  // one; 65535 for n zero or longer than 65536 bytes), with a message when it
  // had to be cut. Returns that length.
  std::int32_t fixblosiz();
  // 123456789 raised to e and then to d modulo n comes back unchanged.
  bool checkkey();
  // The same through the residues modulo p and q.
  bool checkkeycrt();
  // Writes "id: <id>  Name: <name>  \n e: <e>  n: <n> " (decimal) into the
  // file named by the id followed by ".r_exp". Refused for an untested key set.
  bool exportkey();
};

// The largest block length a modulus allows: every value of that many bytes
// lies below it. Counts n afresh; changes nothing else.
std::int32_t largest_block_length(longnumber& n);

}  // namespace mites
