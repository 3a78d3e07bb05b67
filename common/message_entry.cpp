/*
 * Translates between MessageEntry and the fixed 93-byte index record, and reads index files record
 * by record or as a whole. Encoding and decoding use the same offset constants, so a change of
 * layout reaches both. Numbers are stored low byte first whatever the host's order, and text
 * fields are stored at full width without their NUL. An incomplete record at the end of a file is
 * left out by the readers and by the count.
 */
#include "message_entry.h"

#include <cstring>
#include <sys/stat.h>

#include "bbs_id.h"

namespace kvl {

namespace {

// Where the other fields lie in a record; the names are those of
// MessageEntry.
constexpr std::size_t FlagsAt = IndexFlagsAt;
constexpr std::size_t Flags2At = 1;
constexpr std::size_t FromAt = 2;
constexpr std::size_t ToAt = 27;
constexpr std::size_t SubjectAt = IndexSubjectAt;
constexpr std::size_t DateAt = 77;
constexpr std::size_t AreaAt = IndexAreaAt;
// The stored widths of the text fields: their arrays without the NUL.
constexpr std::size_t NameWidth = sizeof MessageEntry::from - 1;
constexpr std::size_t DateWidth = sizeof MessageEntry::date - 1;
// Together these checks show that the fields adjoin without gaps: 2 + 25 = 27, 27 + 25 = 52, 52 +
// 25 = 77, 77 + 8 = 85, then 87, 91 and the end at 93.
static_assert(ToAt == FromAt + NameWidth && SubjectAt == ToAt + NameWidth && DateAt == SubjectAt + NameWidth);
static_assert(AreaAt == DateAt + DateWidth && IndexMsgOffsetAt == AreaAt + 2 && IndexSubjectWidth == NameWidth);
static_assert(IndexLineCountAt == IndexMsgOffsetAt + 4);
static_assert(IndexLineCountAt + 2 == IndexRecordSize);

// Going through the unsigned type keeps the bit pattern of negative values: -2 becomes 0xFFFE and
// is stored as FE FF.
void put16(unsigned char* p, std::int16_t v) {
  auto u = static_cast<std::uint16_t>(v);
  p[0] = static_cast<unsigned char>(u & 0xFF);
  p[1] = static_cast<unsigned char>(u >> 8);
}
void put32(unsigned char* p, std::int32_t v) {
  auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>((u >> (8 * i)) & 0xFF);
}
std::int16_t get16(const unsigned char* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}
std::int32_t get32(const unsigned char* p) {
  std::uint32_t u = 0;
  // Starts at the highest byte, so each shift makes room for the next lower one: 01 02 00 00 gives
  // 0, 0, 2 and then 0x0201, which is 513.
  for (int i = 3; i >= 0; --i) u = (u << 8) | p[i];
  return static_cast<std::int32_t>(u);
}
}  // namespace

void encodeIndexRecord(const MessageEntry& e, unsigned char out[IndexRecordSize]) {
  out[FlagsAt] = e.flags;
  out[Flags2At] = e.flags2;
  // The whole width is copied, with any bytes after the first NUL, so a record that is decoded and
  // encoded again comes out byte for byte the same.
  std::memcpy(out + FromAt, e.from, NameWidth);
  std::memcpy(out + ToAt, e.to, NameWidth);
  std::memcpy(out + SubjectAt, e.subject, NameWidth);
  std::memcpy(out + DateAt, e.date, DateWidth);
  put16(out + AreaAt, e.area);
  put32(out + IndexMsgOffsetAt, e.msgOffset);
  put16(out + IndexLineCountAt, e.lineCount);
}

MessageEntry decodeIndexRecord(const unsigned char in[IndexRecordSize]) {
  MessageEntry e;
  decodeIndexRecord(in, e);
  return e;
}

void decodeIndexRecord(const unsigned char in[IndexRecordSize], MessageEntry& e) {
  e.flags = in[FlagsAt];
  e.flags2 = in[Flags2At];
  std::memcpy(e.from, in + FromAt, NameWidth);
  std::memcpy(e.to, in + ToAt, NameWidth);
  std::memcpy(e.subject, in + SubjectAt, NameWidth);
  std::memcpy(e.date, in + DateAt, DateWidth);
  // The record holds no terminators, and e may still carry an earlier entry, so they are set on
  // each call.
  e.from[NameWidth] = e.to[NameWidth] = e.subject[NameWidth] = e.date[DateWidth] = '\0';
  e.area = get16(in + AreaAt);
  e.msgOffset = get32(in + IndexMsgOffsetAt);
  e.lineCount = get16(in + IndexLineCountAt);
}

std::string encodeIndex(const MessageEntry* entries, std::size_t count) {
  std::string out(count * IndexRecordSize, '\0');
  for (std::size_t i = 0; i < count; ++i)
    encodeIndexRecord(entries[i], reinterpret_cast<unsigned char*>(out.data()) + i * IndexRecordSize);
  return out;
}

std::vector<MessageEntry> decodeIndex(std::string_view bytes) {
  std::vector<MessageEntry> entries;
  entries.reserve(bytes.size() / IndexRecordSize);
  // The condition stops before a partial record: 200 bytes give records at 0 and 93, and the last
  // 14 bytes are dropped.
  for (std::size_t at = 0; at + IndexRecordSize <= bytes.size(); at += IndexRecordSize)
    entries.push_back(decodeIndexRecord(reinterpret_cast<const unsigned char*>(bytes.data()) + at));
  return entries;
}

bool IndexReader::open(const std::string& path) {
  file_.reset(std::fopen(path.c_str(), "rb"));
  return static_cast<bool>(file_);
}

void IndexReader::close() { file_.reset(); }

bool IndexReader::seekRecord(long index) {
  if (!file_ || index < 0) return false;
  // Seeking past the end of a regular file succeeds, so true does not mean that the record exists;
  // next() then returns false.
  return std::fseek(file_.get(), index * static_cast<long>(IndexRecordSize), SEEK_SET) == 0;
}

bool IndexReader::next(MessageEntry& entry) {
  unsigned char buf[IndexRecordSize];
  // A short read leaves entry untouched. readError() tells a failed read from the plain end of the
  // file.
  if (!file_ || std::fread(buf, 1, IndexRecordSize, file_.get()) != IndexRecordSize) return false;
  entry = decodeIndexRecord(buf);
  return true;
}

long IndexReader::recordCount() const {
  struct stat st{};
  // Asking the open descriptor for the size leaves the read position alone. 0 also stands for a
  // closed file or a failed fstat, so it does not prove the index empty.
  if (!file_ || ::fstat(::fileno(file_.get()), &st) != 0) return 0;
  return static_cast<long>(st.st_size / static_cast<off_t>(IndexRecordSize));
}

bool openBoardIndex(IndexReader& in, std::string_view bbsId) { return in.open(boardFilePath(bbsId, BoardFile::Index)); }

}  // namespace kvl
