// MessageEntry and its 93-byte record in the .IND index file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_handle.h"

namespace kvl {

// A board's messages; the text file's signed 32-bit offsets (2 GiB) are
// the other bound.
inline constexpr int MaxMessages = 1000000;
inline constexpr long MaxTextFileSize = 0x7FFFFFFF;
inline constexpr std::size_t IndexRecordSize = 93;
// Where a record holds its text offset and, just after it, its line count
// (the record's last field).
inline constexpr std::size_t IndexMsgOffsetAt = 87;
inline constexpr std::size_t IndexLineCountAt = 91;
// Fields read straight from a record's bytes when records are carried over
// whole: its flags, subject and area.
inline constexpr std::size_t IndexFlagsAt = 0;
inline constexpr std::size_t IndexSubjectAt = 52;
inline constexpr std::size_t IndexSubjectWidth = 25;
inline constexpr std::size_t IndexAreaAt = 85;
inline std::int16_t indexRecordArea(const unsigned char* record) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(record[IndexAreaAt] | (record[IndexAreaAt + 1] << 8)));
}

// Bits of MessageEntry::flags, scoped as Key:: is: MessageFlag::Read.
namespace MessageFlag {
inline constexpr std::uint8_t Present = 0x01, Read = 0x02, MarkF7 = 0x04, Personal = 0x08,
                              MarkF8 = 0x10, Replied = 0x20, Private = 0x40, FirstInArea = 0x80;
}  // namespace MessageFlag

// Bits of MessageEntry::flags2: no program sets them, every program keeps
// them, and the reader shows each as its letter on the separator line.
namespace MessageFlag2 {
inline constexpr std::uint8_t LetterS = 0x01, LetterP = 0x02, LetterF = 0x04;
}  // namespace MessageFlag2

// Text fields hold their full width plus a terminating NUL; a field is cut
// at its first NUL when read as text.
struct MessageEntry {
  std::uint8_t flags = 0;
  std::uint8_t flags2 = 0;
  char from[26] = {};
  char to[26] = {};
  char subject[26] = {};
  char date[9] = {};
  std::int16_t area = 0;
  std::int32_t msgOffset = 0;
  std::int16_t lineCount = 0;
};

// A field's text up to its first NUL.
template <std::size_t N>
std::string_view fieldText(const char (&field)[N]) {
  std::size_t n = 0;
  while (n < N - 1 && field[n] != '\0') ++n;
  return {field, n};
}

// Copies at most N - 1 bytes and clears the rest.
template <std::size_t N>
void setField(char (&field)[N], std::string_view text) {
  // A full field, the usual case, is copied with a width known here.
  if (text.size() >= N - 1) {
    std::memcpy(field, text.data(), N - 1);
    field[N - 1] = '\0';
    return;
  }
  std::memset(field, 0, N);
  if (!text.empty()) std::memcpy(field, text.data(), text.size());
}

void encodeIndexRecord(const MessageEntry& entry, unsigned char out[IndexRecordSize]);
MessageEntry decodeIndexRecord(const unsigned char in[IndexRecordSize]);
// The same into `e`, every field written (the loader's table is filled so).
void decodeIndexRecord(const unsigned char in[IndexRecordSize], MessageEntry& e);

// The bytes of an index file holding `entries` in order.
std::string encodeIndex(const MessageEntry* entries, std::size_t count);
inline std::string encodeIndex(const std::vector<MessageEntry>& entries) {
  return encodeIndex(entries.data(), entries.size());
}

// The whole records of an index file's bytes, in order.
std::vector<MessageEntry> decodeIndex(std::string_view bytes);

// Sequential and positioned reading of an index file.
class IndexReader {
 public:
  bool open(const std::string& path);  // never creates
  void close();
  bool isOpen() const { return static_cast<bool>(file_); }
  // Positions at record `index` (byte 93 * index); false if that fails.
  bool seekRecord(long index);
  // Reads the next record; false when it cannot be read whole.
  bool next(MessageEntry& entry);
  // True when reading failed (not merely ended), as for a directory.
  bool readError() const { return file_ && std::ferror(file_.get()); }
  // Whole records in the file.
  long recordCount() const;

 private:
  FileHandle file_;
};

// Opens DATA/<bbsId>.IND for reading; false when it cannot be opened.
bool openBoardIndex(IndexReader& in, std::string_view bbsId);

}  // namespace kvl
