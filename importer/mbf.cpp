/*
 * Decodes a record number from its MBF bytes with integer shifts alone.
 */
#include "mbf.h"

#include <cstdint>

namespace kvl {

long mbfToRecordNumber(const unsigned char b[4]) {
  std::uint32_t mantissa = b[0] | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2] | 0x80) << 16);
  // Bytes 0, 0, 0, 129: 0x800000 shifted by 23 gives 1.
  unsigned shift = static_cast<unsigned char>(152 - b[3]);
  if (shift >= 32) return 0;
  return static_cast<long>(mantissa >> shift);
}

}  // namespace kvl
