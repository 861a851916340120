// The shift-and-add product and the bit-by-bit long division written out step
// by step from the record's own operations. The library computes the same
// results with word-array kernels; these literal forms are the oracle for
// everything beyond the value: return values, buffer sizes and caches.
#pragma once

#include <string>

#include "longnum/longnumber.h"

namespace mites::test {

int reference_mulnum(longnumber& a, longnumber& b);
int reference_divnum_qqq(longnumber& x, longnumber& y, longnumber& rest);
int reference_lonumodulo_qqq(longnumber& x, longnumber& m);
// The estimate passes with the remainder formed anew from the whole quotient
// (x - Q * y) every pass, and with sqdivnum's digit record.
int reference_sqdivrest(longnumber& x, longnumber& y, longnumber& rest);
int reference_sqdivnum(longnumber& x, longnumber& y, longnumber& rest);
// Digit by digit from the last character: d * base^k by mulnum, added with wordaddnum.
bool reference_fromnumeral(longnumber& x, const std::string& text, unsigned base);

}  // namespace mites::test
