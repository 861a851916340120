// The two bodies of each core mixer, exposed for the tests that prove them
// equal: the general body reduces modulo n through a Modulus, the power-of-two
// body through masks. Internal to the mix folder and its tests.
#pragma once

#include <cstdint>

#include "mix/bytes.h"

namespace mites::detail {

enum class Body { general, power_of_two };

// As bytmixa / bytmixb, with the body chosen by the caller. The power-of-two
// body needs ispowof2(n); both need n >= 2.
bool bytmixa_body(Body body, std::int32_t n, const byte* in, byte* out, std::int32_t count);
bool bytmixb_body(Body body, std::int32_t n, const byte* in, byte* out, std::int32_t count);

}  // namespace mites::detail
