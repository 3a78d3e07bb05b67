/*
 * Writes message header fields into a block held as a string, and converts record numbers to and
 * from the MBF singles of NDX records. Field positions come from qwkField, so callers name a field
 * and never an offset. encodeQwkIndexRecord builds on recordNumberToMbf, and mbfToRecordNumber
 * undoes that conversion for numbers of up to 24 bits.
 */
#include "common/qwk_format.h"

#include <algorithm>
#include <cstdio>

namespace kvl {

namespace {
// An MBF single: a 24-bit mantissa with a hidden top bit, the exponent
// byte biased by 128.
constexpr int MbfExponentBias = 128;
constexpr int MbfMantissaBits = 24;
}  // namespace

void writeQwkField(std::string& block, QwkHeaderField f, std::string_view text) {
  const QwkField field = qwkField(f);
  text = text.substr(0, std::min(field.width, text.size()));
  // Takes out as many bytes as it puts in, so the block keeps its length.
  block.replace(field.offset, text.size(), text);
}

void writeQwkWord(std::string& block, QwkHeaderField f, std::uint16_t value) {
  const std::size_t at = qwkField(f).offset;
  block[at] = static_cast<char>(value & 0xff);
  block[at + 1] = static_cast<char>(value >> 8);
}

long mbfToRecordNumber(const unsigned char b[MbfSize]) {
  std::uint32_t mantissa = b[0] | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2] | 0x80) << 16);
  // The cast wraps the difference to a byte: exponent 0 gives 152, which the next test turns into
  // 0.
  unsigned shift = static_cast<unsigned char>(MbfExponentBias + MbfMantissaBits - b[3]);
  if (shift >= 32) return 0;
  return static_cast<long>(mantissa >> shift);
}

bool recordNumberToMbf(long number, unsigned char b[MbfSize]) {
  std::fill(b, b + MbfSize, 0);
  if (number <= 0) return true;
  int bits = 1;  // significant bits of the number
  while (bits <= MbfMantissaBits && (number >> bits) != 0) ++bits;
  if (bits > MbfMantissaBits) return false;
  // Moves the top set bit to bit 23: 5 has three bits, 5 << 21 is 0xA00000, stored as 00 00 20 83.
  const unsigned long mantissa = static_cast<unsigned long>(number) << (MbfMantissaBits - bits);
  b[0] = static_cast<unsigned char>(mantissa & 0xFF);
  b[1] = static_cast<unsigned char>((mantissa >> 8) & 0xFF);
  b[2] = static_cast<unsigned char>((mantissa >> 16) & 0x7F);  // the top bit is implied
  b[3] = static_cast<unsigned char>(MbfExponentBias + bits);
  return true;
}

std::string qwkIndexFileName(int conference) {
  char name[16];
  std::snprintf(name, sizeof name, "%03d.NDX", conference);
  return name;
}

bool encodeQwkIndexRecord(long recordNumber, unsigned conference, unsigned char out[QwkIndexRecordSize]) {
  // Conference 300 is stored as 44.
  out[QwkIndexConferenceOffset] = static_cast<unsigned char>(conference & 0xFF);
  return recordNumberToMbf(recordNumber, out + QwkIndexNumberOffset);
}

}  // namespace kvl
