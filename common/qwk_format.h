// The QWK packet format shared by the importer, the packer and the tests:
// blocks, the message header's fields and the NDX index record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kvl {

// MESSAGES.DAT and a reply .MSG are made of blocks of this size: block 0
// names the packet, then every message is a header block and its text blocks.
inline constexpr std::size_t QwkBlockSize = 128;
// Ends each line of a message text.
inline constexpr char QwkLineEnd = '\xe3';
// The header's active byte of a message that is not deleted.
inline constexpr char QwkActiveMessage = '\xe1';

// Where a header field lies in its block.
struct QwkField {
  std::size_t offset;
  std::size_t width;
};

// The message header, field by field; text fields are blank padded, the
// block count is decimal text, the conference and logical number are
// 16-bit little-endian.
enum class QwkHeaderField {
  Status,         // ' ', or '*' / '+' for a private message
  Number,         // message number, decimal text
  Date,           // MM-DD-YY
  Time,           // HH:MM
  To,
  From,
  Subject,
  Password,
  Reference,      // number of the message replied to
  BlockCount,     // blocks of the message, the header included
  Active,
  Conference,
  LogicalNumber,
  NetTag,
};

inline constexpr QwkField QwkHeaderFields[] = {
    {0, 1},    {1, 7},    {8, 8},    {16, 5},   {21, 25},  {46, 25}, {71, 25},
    {96, 12},  {108, 8},  {116, 6},  {122, 1},  {123, 2},  {125, 2}, {127, 1},
};

constexpr QwkField qwkField(QwkHeaderField f) { return QwkHeaderFields[static_cast<std::size_t>(f)]; }

// The fields follow one another and fill the block.
constexpr bool qwkHeaderFieldsFillBlock() {
  std::size_t next = 0;
  for (const QwkField& f : QwkHeaderFields) {
    if (f.offset != next) return false;
    next += f.width;
  }
  return next == QwkBlockSize && qwkField(QwkHeaderField::NetTag).offset == QwkBlockSize - 1;
}
static_assert(qwkHeaderFieldsFillBlock());

// The field's bytes as they stand in `block` (QwkBlockSize bytes).
// Inline: the importer reads a few per message.
inline std::string_view readQwkField(const unsigned char* block, QwkHeaderField f) {
  const QwkField field = qwkField(f);
  return {reinterpret_cast<const char*>(block) + field.offset, field.width};
}
// A 16-bit little-endian field.
inline unsigned readQwkWord(const unsigned char* block, QwkHeaderField f) {
  const std::size_t at = qwkField(f).offset;
  return block[at] | (unsigned(block[at + 1]) << 8);
}
// Copies `text`, cut to the field's width, to the field's start in `block`
// (QwkBlockSize bytes); the rest of the field keeps what it held.
void writeQwkField(std::string& block, QwkHeaderField f, std::string_view text);
void writeQwkWord(std::string& block, QwkHeaderField f, std::uint16_t value);

// Byte offset of the block `recordNumber` (from 1) names.
constexpr long long qwkBlockOffset(long recordNumber) {
  return static_cast<long long>(recordNumber - 1) * static_cast<long long>(QwkBlockSize);
}

// An NDX record (PERSONAL.NDX, NNN.NDX): the message's record number as a
// 4-byte MBF single, then the conference number's low byte.
inline constexpr std::size_t QwkIndexRecordSize = 5;
inline constexpr std::size_t QwkIndexNumberOffset = 0;
inline constexpr std::size_t QwkIndexConferenceOffset = 4;
inline constexpr std::size_t MbfSize = 4;

// The whole record number of an MBF single b0 b1 b2 b3 (b3 the exponent):
// the 24-bit mantissa with its hidden top bit, shifted right by
// (152 - b3) mod 256; 0 when that is 32 or more (also the MBF zero).
// The sign bit is ignored.
long mbfToRecordNumber(const unsigned char bytes[MbfSize]);
// The MBF single of a whole record number; numbers below 1 give the MBF
// zero. False when the number needs more than the 24 bits of a mantissa.
bool recordNumberToMbf(long number, unsigned char bytes[MbfSize]);

// A conference's index file: its number in three digits, as 012.NDX.
std::string qwkIndexFileName(int conference);

// The record number of an NDX record.
inline long qwkIndexRecordNumber(const unsigned char record[QwkIndexRecordSize]) {
  return mbfToRecordNumber(record + QwkIndexNumberOffset);
}
// An NDX record's bytes; false as for recordNumberToMbf.
bool encodeQwkIndexRecord(long recordNumber, unsigned conference, unsigned char out[QwkIndexRecordSize]);

}  // namespace kvl
