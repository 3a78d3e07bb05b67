// QWK index records: the message's record number as a 4-byte MBF float.
#pragma once

#include <cstddef>

namespace kvl {

inline constexpr std::size_t QwkIndexRecordSize = 5;

// The whole record number of an MBF single b0 b1 b2 b3 (b3 the exponent):
// the 24-bit mantissa with its hidden top bit, shifted right by
// (152 - b3) mod 256; 0 when that is 32 or more (also the MBF zero).
// The sign bit is ignored.
long mbfToRecordNumber(const unsigned char bytes[4]);

}  // namespace kvl
