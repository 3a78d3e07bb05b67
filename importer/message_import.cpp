// The message phase of an import: the stored messages carried over, the
// packet's new ones added, each area sorted, the base's files replaced.
#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "common/bbs_id.h"
#include "common/board_recovery.h"
#include "common/body_lines.h"
#include "common/message_text.h"
#include "common/qwk_format.h"
#include "importer/import.h"
#include "importer/headers_dat.h"
#include "importer/import_state.h"
#include "importer/message_encoding.h"
#include "importer/message_file.h"
#include "importer/packet_index.h"
#include "importer/qwk_header.h"
#include "importer/text_batch.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/mapped_file.h"
#include "platform/safe_replace.h"
#include "platform/utf8_text.h"

namespace kvl {

using namespace literals;

namespace {

// As many as the base can hold: a busy user's every message is flagged.
constexpr int MaxPersonal = MaxMessages;
// The two header lines of a text block, at their longest.
constexpr off_t HeaderLinesRoom = 128;
// The record's name and subject fields.
constexpr std::size_t FieldLength = 25;

// What adding the packet's new messages works with.
struct NewMessages {
  MessageFile& packet;
  HeadersFile& headers;
  TextBatch& batch;
  const std::vector<bool>& personal;  // by record number, as PERSONAL.NDX names them
  const bool hasPersonalFile;   // else the addressee tells who the mail is for
  const std::string userName;   // folded, for that
  const std::string& textPath;  // the board's .MSG
  const off_t startOffset;      // of the batch when the import began
  const off_t textBudget;       // what the import may add to the text file
  off_t prefixAllowance = 0;    // the prefixes and line ends of long-header lines written
  bool tooLarge = false;        // the text file would grow past its bound
  // Room kept for UTF-8 values turned into code page 437: the header
  // fields, and each long value until its line is written.
  std::string fieldRoom[3]{};
  std::string longValueRoom[3]{};
};

// `value` turned from UTF-8 into code page 437 in `room`.
std::string_view convertedValue(std::string_view value, std::string& room) {
  room.resize(value.size());
  return std::string_view(room.data(), static_cast<std::size_t>(utf8TextToCp437(value, room.data()) - room.data()));
}

// Subjects of two new records: unsigned bytes up to the terminator, a
// prefix first. A new record's subject is cleared past its text
// (setField), so its bytes compare as one block.
bool subjectBefore(const unsigned char* a, const unsigned char* b) {
  return std::memcmp(a + IndexSubjectAt, b + IndexSubjectAt, IndexSubjectWidth) < 0;
}

void reportUnwritable(const std::string& path) {
  console::print("VIRHE! Tiedostoon %s ei voi kirjoittaa, viestikanta jää ennalleen\r\n"_cp.c_str(), path.c_str());
}

// Stored messages carried over, for the count of the new base.
struct StoredRun {
  long first = 0, count = 0;  // records of the stored index
};
struct AreaPlan {
  std::vector<StoredRun> stored;  // in order; usually one run
  std::size_t newBegin = 0, newEnd = 0;  // the area's new messages in ImportState::messages
};

long entryCount(const ImportState& s, long carried) { return carried + static_cast<long>(s.messages.size()); }

bool tableFull(const ImportState& s, long carried) {
  if (entryCount(s, carried) < MaxMessages) return false;
  console::write("\r\n\r\nViestitiedosto täynnä, viestejä ei lisätä\r\n"_cp);
  return true;
}

// The record numbers PERSONAL.NDX lists, at most MaxPersonal.
std::vector<long> readPersonalNumbers(const PacketFiles& files, bool& hasFile) {
  std::vector<long> personal;
  QwkIndex index;
  unsigned char record[QwkIndexRecordSize];
  long number = 0;
  hasFile = index.open(files.find("PERSONAL.NDX"));
  if (hasFile) {
    while (static_cast<int>(personal.size()) < MaxPersonal && index.next(record, number)) personal.push_back(number);
  }
  if (!personal.empty())
    console::print(" %d sinulle osoitttua viestiä\r\n"_cp.c_str(), static_cast<int>(personal.size()));
  return personal;
}

// Plans area i's stored run of `storedTotal` records from record
// `storedFirst` of the stored index: the records that belong to it are
// carried over as they are when the new index is written. False when the
// table is full.
bool carryStoredRun(const ImportState& s, AreaRecord& area, int i, const MappedFile& stored, long storedFirst,
                    long storedTotal, long& carried, AreaPlan& plan) {
  const long storedRecords = static_cast<long>(stored.size() / static_cast<off_t>(IndexRecordSize));
  // A run beyond the stored index cannot be found either.
  if (!stored.isOpen() || storedFirst < 0 || storedFirst >= storedRecords) {
    console::print(" Ei löydä vanhoja: %s (%ld) "_cp.c_str(), printableText(area.name).c_str(), storedFirst);
    return true;
  }
  const auto* records = reinterpret_cast<const unsigned char*>(stored.bytes().data());
  const long end = storedFirst + std::min(storedTotal, storedRecords - storedFirst);
  for (long k = storedFirst; k < end; ++k) {
    const int recordArea = indexRecordArea(records + static_cast<std::size_t>(k) * IndexRecordSize);
    if (recordArea != i) {
      console::print(" Alueen %d viesti alueella %d ! "_cp.c_str(), recordArea, i);
      continue;
    }
    if (tableFull(s, carried)) return false;
    if (!plan.stored.empty() && plan.stored.back().first + plan.stored.back().count == k)
      ++plan.stored.back().count;
    else
      plan.stored.push_back({k, 1});
    ++carried;
    ++area.totalCount;
  }
  return true;
}

std::string_view trimmedEnd(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

// The full subject, sender and addressee of a message, in that order: from
// HEADERS.DAT, else from the QWKE lines at the very top of its body.
// The values are views of HEADERS.DAT's sections or of the body.
struct FullHeaders {
  std::optional<std::string_view> value[3];
};
constexpr LongHeader LongHeaderOrder[3] = {LongHeader::Subject, LongHeader::From, LongHeader::To};

FullHeaders fullHeaders(const LongHeaders* fromFile, std::string_view raw, bool utf8) {
  FullHeaders full;
  if (fromFile) {
    full.value[0] = fromFile->subject;
    full.value[1] = fromFile->from;
    full.value[2] = fromFile->to;
  }
  std::size_t at = 0;
  for (;;) {
    // Only a line that begins as a QWKE line needs its end found.
    bool mayBeQwke = false;
    for (LongHeader which : LongHeaderOrder) {
      const std::string_view prefix = qwkeHeaderPrefix(which);
      // The first byte rules out most lines without a call.
      mayBeQwke = mayBeQwke || (at < raw.size() && raw[at] == prefix[0] && raw.substr(at).starts_with(prefix));
    }
    if (!mayBeQwke) break;
    const LineEnd end = findLineEnd(raw, at, utf8);
    if (end.at == std::string_view::npos) break;
    const std::string_view line = raw.substr(at, end.at - at);
    bool isQwke = false;
    for (int k = 0; k < 3; ++k) {
      std::optional<std::string_view> v = qwkeHeaderValue(LongHeaderOrder[k], line);
      if (!v) continue;
      isQwke = true;
      if (!full.value[k]) full.value[k] = trimmedEnd(*v);
      break;
    }
    if (!isQwke) break;
    at = end.at + end.length;
  }
  return full;
}

// The header's subject, sender and addressee, in the order of LongHeaderOrder.
std::string_view* headerField(QwkHeader& h, int k) { return k == 0 ? &h.subject : k == 1 ? &h.from : &h.to; }

// True when every field the section names is the message's own: both
// taken from their own encoding into code page 437, the header's field a
// prefix of the section's value, without regard to case. A section from
// another packet, or one message off, names other people and subjects.
bool sectionIsOwn(const LongHeaders& section, QwkHeader h) {
  const std::optional<std::string_view> values[3] = {section.subject, section.from, section.to};
  for (int k = 0; k < 3; ++k) {
    if (!values[k]) continue;
    const std::string_view field = *headerField(h, k);
    const bool valueUtf8 = section.utf8Stated ? section.utf8 : looksLikeUtf8({}, {*values[k]});
    const bool fieldUtf8 = section.utf8Stated ? section.utf8 : looksLikeUtf8({}, {field});
    const std::string value = comparableValue(*values[k], valueUtf8);
    const std::string own = comparableValue(field, fieldUtf8);
    if (own.size() > value.size() || value.compare(0, own.size(), own) != 0) return false;
  }
  return true;
}

// A UTF-8 message's record fields in code page 437, blank padded: from the
// full value when there is one, as the header's 25 bytes may end inside a
// character; a field that still ends in a cut sequence drops it. Each
// field then views its room.
void convertFields(QwkHeader& h, const FullHeaders& full, std::string (&room)[3]) {
  for (int k = 0; k < 3; ++k) {
    std::string_view* field = headerField(h, k);
    const std::string_view source = full.value[k] ? *full.value[k] : withoutCutSequence(*field);
    room[k].resize(convertedValue(source, room[k]).size());
    room[k].resize(FieldLength, ' ');
    *field = room[k];
  }
}

MessageEntry newEntry(const QwkHeader& h, std::string_view date, int area, long offset, int lineCount,
                      bool isPersonal, std::uint8_t firstMark) {
  MessageEntry entry;
  entry.flags = MessageFlag::Present | firstMark;
  if (isPersonal) entry.flags |= MessageFlag::Personal;
  if (h.isPrivate()) entry.flags |= MessageFlag::Private;
  entry.flags2 = 0;
  setField(entry.from, h.from);
  setField(entry.to, h.to);
  setField(entry.subject, h.subject);
  setField(entry.date, date);
  entry.area = static_cast<std::int16_t>(area);
  entry.msgOffset = static_cast<std::int32_t>(offset);
  entry.lineCount = static_cast<std::int16_t>(lineCount);
  return entry;
}

// Adds message `number`, which an NDX record of area i names; `areaNumber`
// is i as text. ContinueImport when the import goes on, the message added
// or skipped.
ImportResult addNewMessage(ImportState& s, NewMessages& in, AreaRecord& area, int i, const std::string& areaNumber,
                  const unsigned char record[QwkIndexRecordSize], long number, std::uint8_t& firstMark,
                  long carried) {
  const off_t at = static_cast<off_t>(qwkBlockOffset(number));
  std::string_view headerBytes = in.packet.read(at, QwkBlockSize);
  bool whole = headerBytes.size() == QwkBlockSize;
  QwkHeader h{};
  if (whole) h = parseQwkHeader(reinterpret_cast<const unsigned char*>(headerBytes.data()));
  if (!whole || h.conference != static_cast<unsigned>(i)) {
    console::print(" @Virhe@ %d %d %d %d = %ld @ ", record[0], record[1], record[2], record[3], number);
    return ContinueImport;
  }
  // HEADERS.DAT's section counts only when it is the message's own.
  std::optional<LongHeaders> section = in.headers.find(static_cast<long long>(at));
  if (section && !sectionIsOwn(*section, h)) section.reset();
  if (section) in.headers.markOwn(static_cast<long long>(at));
  const LongHeaders* fromFile = section ? &*section : nullptr;
  // Text blocks that run past the end of the file end with it.
  const off_t textAt = at + static_cast<off_t>(QwkBlockSize);
  const off_t left = std::max<off_t>(0, in.packet.size() - textAt);
  const off_t wanted = std::max<long>(0, h.blockCount - 1) * static_cast<off_t>(QwkBlockSize);
  const off_t textLength = std::min(wanted, left);
  // Text offsets are 32-bit, and a packet naming one long message over
  // and over must not fill the disk: an import stores at most twice
  // MESSAGES.DAT (each 0xE3 may become CR LF), its header lines and the
  // long-header lines.
  const std::string_view raw = in.packet.read(textAt, static_cast<std::size_t>(textLength));
  // Values longer than the record holds go whole at the top of the body,
  // each as its longHeaderLine.
  std::string_view longValue[3];
  int headerLines = 0;
  off_t longRoom = 0, prefixRoom = 0;
  // A board that writes UTF-8 without saying so is known by the bytes.
  const bool utf8 = fromFile && fromFile->utf8Stated
                        ? fromFile->utf8
                        : looksLikeUtf8(raw, {h.subject, h.from, h.to, fromFile && fromFile->subject ? *fromFile->subject : "",
                                              fromFile && fromFile->from ? *fromFile->from : "",
                                              fromFile && fromFile->to ? *fromFile->to : ""});
  const FullHeaders full = fullHeaders(fromFile, raw, utf8);
  if (utf8) convertFields(h, full, in.fieldRoom);
  for (int k = 0; k < 3; ++k) {
    if (!full.value[k]) continue;
    // Conversion never lengthens a value: one that fits as it came fits.
    // Both sources have trimmed it already.
    std::string_view value = *full.value[k];
    if (value.size() <= FieldLength) continue;
    if (utf8) value = convertedValue(value, in.longValueRoom[k]);
    if (value.size() <= FieldLength) continue;
    longValue[k] = value;
    ++headerLines;
    const off_t prefix = static_cast<off_t>(longHeaderPrefix(LongHeaderOrder[k]).size()) + 2;
    longRoom += prefix + static_cast<off_t>(value.size());
    prefixRoom += prefix;
  }
  const off_t end = static_cast<off_t>(in.batch.offset()) + 2 * textLength + HeaderLinesRoom + longRoom;
  // A value repeats bytes of its body or of HEADERS.DAT, both in the
  // budget; only the prefixes add to it.
  if (end > MaxTextFileSize || end - in.startOffset > in.textBudget + in.prefixAllowance + prefixRoom) {
    console::print("\r\nVIRHE! Tiedosto %s kasvaisi liian suureksi, paketti jätetään tuomatta\r\n"_cp.c_str(),
                   in.textPath.c_str());
    in.tooLarge = true;
    return ImportResult::CannotOpen;
  }
  const bool isPersonal = in.hasPersonalFile ? static_cast<std::size_t>(number) < in.personal.size() &&
                                                   in.personal[static_cast<std::size_t>(number)]
                                             : comparableValue(h.to, false) == in.userName;
  const long offset = in.batch.offset();
  char dateRoom[8], timeRoom[5];
  const std::string_view date = h.indexDate(dateRoom);
  in.batch.line({h.number, " ", date, " ", h.indexTime(timeRoom)});
  in.batch.line({"(", areaNumber, ":", area.name, ") ", h.subject});
  console::write(isPersonal ? "*" : ".");

  for (int k = 0; k < 3; ++k)
    if (!longValue[k].empty()) in.batch.line({longHeaderPrefix(LongHeaderOrder[k]), longValue[k]});
  in.prefixAllowance += prefixRoom;
  const int lineCount = utf8 ? in.batch.utf8Text(raw, headerLines) : in.batch.text(raw, headerLines);
  if (tableFull(s, carried)) return ImportResult::TableFull;
  encodeIndexRecord(newEntry(h, date, i, offset, lineCount, isPersonal, firstMark), s.messages.emplace_back().data());
  firstMark = 0;
  ++area.totalCount;
  ++area.unreadCount;
  if (isPersonal) ++area.personalCount;
  return ContinueImport;
}

// The new messages of area i: those its index files name, then those of
// MESSAGES.DAT that no index names.
ImportResult addAreaMessages(ImportState& s, NewMessages& in, AreaRecord& area, int i, std::uint8_t firstMark,
                    long carried) {
  const std::vector<PlannedMessage>& planned = s.packetMessages.of(i);
  if (planned.empty()) return ContinueImport;
  console::write("\r\n "_cp);
  console::write(printableText(area.name));
  console::write("  "_cp);
  area.state |= AreaState::HasNew;
  const std::string areaNumber = std::to_string(i);
  // An area's messages lie far apart in a file larger than the caches:
  // each header and the start of its text (most texts are a few blocks)
  // are asked for a few messages ahead.
  const std::string_view packetBytes = in.packet.bytes();
  constexpr std::size_t Ahead = 4, AheadBytes = 3 * QwkBlockSize;
  for (std::size_t k = 0; k < planned.size(); ++k) {
    if (k + Ahead < planned.size()) {
      const long long at = qwkBlockOffset(planned[k + Ahead].number);
      if (at >= 0 && static_cast<std::size_t>(at) + AheadBytes <= packetBytes.size())
        for (std::size_t line = 0; line < AheadBytes; line += 64) __builtin_prefetch(packetBytes.data() + at + line);
    }
    const PlannedMessage& m = planned[k];
    if (m.misplaced) {
      console::print(" @Virhe@ %d %d %d %d = %ld @ ", m.record[0], m.record[1], m.record[2], m.record[3], m.number);
      continue;
    }
    const ImportResult result = addNewMessage(s, in, area, i, areaNumber, m.record, m.number, firstMark, carried);
    if (result != ContinueImport) return result;
  }
  return ContinueImport;
}

bool isSkipped(const ImportState& s, long number) {
  for (const ImportState::SkippedConference& c : s.skipped)
    if (c.number == number) return true;
  return false;
}

// A line for each conference the table could not hold that has messages,
// so that they are not lost without a word, and one for the empty ones.
void reportSkipped(const ImportState& s) {
  std::vector<long> reported;
  long empty = 0;
  for (const ImportState::SkippedConference& c : s.skipped) {
    if (std::find(reported.begin(), reported.end(), c.number) != reported.end()) continue;
    reported.push_back(c.number);
    const long count = s.packetMessages.countOf(c.number);
    if (count == 0) {
      ++empty;
    } else if (c.pastLimit) {
      console::print("\r\n Alue %ld (%s) ohitetaan: enintään %d aluetta, %ld viestiä jää tallentamatta"_cp.c_str(),
                     c.number, printableText(c.name).c_str(), MaxAreas, count);
    } else {
      console::print("\r\n Alue %ld (%s) ohitetaan: numero ei ole välillä 0-%d, %ld viestiä jää tallentamatta"_cp.c_str(),
                     c.number, printableText(c.name).c_str(), MaxAreaNumber, count);
    }
  }
  if (empty > 0) console::print("\r\n Ohitetaan %ld aluetta, joissa ei ole viestejä"_cp.c_str(), empty);
}

// The messages of conferences the control file does not list: not stored,
// and not named as skipped.
long unlistedMessages(const ImportState& s) {
  long count = 0;
  for (long number : s.packetMessages.conferences()) {
    const bool held = number >= 0 && number <= MaxAreaNumber && s.areas.find(static_cast<int>(number));
    if (!held && !isSkipped(s, number)) count += s.packetMessages.countOf(number);
  }
  return count;
}

// Subjects of any two records, as subjectBefore compares new ones.
bool recordSubjectBefore(const unsigned char* a, const unsigned char* b) {
  for (std::size_t i = IndexSubjectAt; i < IndexSubjectAt + IndexSubjectWidth; ++i) {
    if (a[i] != b[i]) return a[i] < b[i];
    if (a[i] == 0) return false;
  }
  return false;
}

// Stored records of one area as pieces of record bytes, in order.
struct RecordPiece {
  const unsigned char* begin;
  const unsigned char* end;
};

// True when the pieces' records are in subject order.
bool inSubjectOrder(const std::vector<RecordPiece>& pieces) {
  const unsigned char* previous = nullptr;
  for (const RecordPiece& p : pieces)
    for (const unsigned char* r = p.begin; r < p.end; r += IndexRecordSize) {
      if (previous && recordSubjectBefore(r, previous)) return false;
      previous = r;
    }
  return true;
}

// The new index handed on in pieces of PieceSize bytes, so that it is
// never held whole; each area's first record alone carries FirstInArea.
class IndexPieces {
 public:
  // `records`: how many there will be, so that a small index takes no
  // more room than it needs.
  IndexPieces(const StagedFile::PieceWriter& put, long records) : put_(put) {
    buffer_.reserve(std::min(PieceSize, static_cast<std::size_t>(std::max(records, 0L)) * IndexRecordSize));
  }
  void startArea() { areaStart_ = true; }
  // Appends one record: each new message's goes so.
  void append(const unsigned char* record) {
    const std::size_t at = buffer_.size();
    buffer_.append(reinterpret_cast<const char*>(record), IndexRecordSize);
    unsigned char flags = static_cast<unsigned char>(buffer_[at + IndexFlagsAt]) & ~MessageFlag::FirstInArea;
    if (areaStart_) flags |= MessageFlag::FirstInArea;
    buffer_[at + IndexFlagsAt] = static_cast<char>(flags);
    areaStart_ = false;
    if (buffer_.size() + IndexRecordSize > PieceSize) flush();
  }
  // Appends `count` records.
  void append(const unsigned char* records, std::size_t count) {
    while (count > 0) {
      const std::size_t n = std::min(count, (PieceSize - buffer_.size()) / IndexRecordSize);
      const std::size_t at = buffer_.size();
      buffer_.append(reinterpret_cast<const char*>(records), n * IndexRecordSize);
      for (std::size_t r = at; r < buffer_.size(); r += IndexRecordSize)
        buffer_[r + IndexFlagsAt] = static_cast<char>(static_cast<unsigned char>(buffer_[r + IndexFlagsAt]) & ~MessageFlag::FirstInArea);
      if (areaStart_ && n > 0) {
        buffer_[at + IndexFlagsAt] = static_cast<char>(buffer_[at + IndexFlagsAt] | MessageFlag::FirstInArea);
        areaStart_ = false;
      }
      records += n * IndexRecordSize;
      count -= n;
      if (buffer_.size() + IndexRecordSize > PieceSize) flush();
    }
  }
  // False when a piece could not be written.
  bool finish() {
    flush();
    return ok_;
  }

 private:
  static constexpr std::size_t PieceSize = std::size_t(1) << 18;
  void flush() {
    // After a failure the rest is only dropped.
    if (ok_ && !buffer_.empty()) ok_ = put_(buffer_);
    buffer_.clear();
  }
  const StagedFile::PieceWriter& put_;
  std::string buffer_;
  bool areaStart_ = false;
  bool ok_ = true;
};

// The areas the new index holds records of: each is one dot on the console.
int indexedAreas(const ImportState& s) {
  int count = 0;
  for (const AreaTable::Entry& e : s.areas)
    if (e.record.state & (AreaState::HasStored | AreaState::HasNew)) ++count;
  return count;
}

// The new index in one pass, area by area: each area's stored records are
// carried over as they are, in their order (sorted when they were
// imported), with its new messages, sorted by subject, merged in; a stored
// record comes before a new one of the same subject. A stored run that is
// not in subject order (not written by an import) is sorted first. False
// when a piece could not be written.
bool writeIndex(const ImportState& s, const std::vector<AreaPlan>& plans, const MappedFile& stored, long carried,
                const StagedFile::PieceWriter& put) {
  IndexPieces out(put, entryCount(s, carried));
  const auto* storedRecords = reinterpret_cast<const unsigned char*>(stored.bytes().data());
  std::string resorted;
  struct SortKey {
    std::uint64_t key;
    std::uint32_t index;
  };
  std::vector<SortKey> order;
  std::vector<RecordPiece> pieces;
  std::size_t planAt = 0;
  for (const AreaTable::Entry& e : s.areas) {
    const AreaPlan& plan = plans[planAt++];
    if (!(e.record.state & (AreaState::HasStored | AreaState::HasNew))) continue;
    out.startArea();
    pieces.clear();
    for (const StoredRun& run : plan.stored) {
      const unsigned char* first = storedRecords + static_cast<std::size_t>(run.first) * IndexRecordSize;
      pieces.push_back({first, first + static_cast<std::size_t>(run.count) * IndexRecordSize});
    }
    if (!inSubjectOrder(pieces)) {
      std::vector<const unsigned char*> records;
      for (const RecordPiece& p : pieces)
        for (const unsigned char* r = p.begin; r < p.end; r += IndexRecordSize) records.push_back(r);
      std::stable_sort(records.begin(), records.end(), recordSubjectBefore);
      resorted.clear();
      for (const unsigned char* r : records) resorted.append(reinterpret_cast<const char*>(r), IndexRecordSize);
      const auto* r = reinterpret_cast<const unsigned char*>(resorted.data());
      pieces.assign(1, RecordPiece{r, r + resorted.size()});
    }
    // The new messages' records in subject order: positions are sorted,
    // not the records themselves.
    // The subject's first eight bytes, as a number that orders as they do,
    // decide most comparisons.
    order.clear();
    for (std::size_t k = plan.newBegin; k < plan.newEnd; ++k) {
      std::uint64_t key = 0;
      for (std::size_t b = 0; b < 8; ++b) key = (key << 8) | s.messages[k][IndexSubjectAt + b];
      order.push_back({key, static_cast<std::uint32_t>(k)});
    }
    std::stable_sort(order.begin(), order.end(), [&](const SortKey& x, const SortKey& y) {
      return x.key != y.key ? x.key < y.key : subjectBefore(s.messages[x.index].data(), s.messages[y.index].data());
    });
    std::size_t next = 0;  // the next new record, in `order`
    auto fresh = [&](std::size_t k) { return s.messages[order[k].index].data(); };
    for (const RecordPiece& piece : pieces) {
      const unsigned char* r = piece.begin;
      while (r < piece.end) {
        // The stored records up to the next new one go as one piece.
        const unsigned char* upTo = r;
        if (next == order.size())
          upTo = piece.end;
        else
          while (upTo < piece.end && !recordSubjectBefore(fresh(next), upTo)) upTo += IndexRecordSize;
        out.append(r, static_cast<std::size_t>(upTo - r) / IndexRecordSize);
        r = upTo;
        while (r < piece.end && next < order.size() && recordSubjectBefore(fresh(next), r)) out.append(fresh(next++));
      }
    }
    for (; next < order.size(); ++next) out.append(fresh(next));
  }
  return out.finish();
}

// Renames the staged files into place as one change and reports what
// could not be replaced.
ImportResult commitBase(BoardReplacement& board) {
  board.commit();
  if (!board.indexReplaced()) {
    reportUnwritable(board.indexPath());
    return ImportResult::CannotOpen;
  }
  if (!board.areaFileReplaced()) {
    reportUnwritable(board.areaFilePath());
    return ImportResult::CannotOpen;
  }
  if (board.infoStaged() && !board.infoReplaced()) {
    // Reported and skipped: the messages are in, only the board's info is old.
    console::print("VIRHE! %s \r\n", board.infoPath().c_str());
  }
  return ImportResult::Ok;
}

// The info, area and index files written anew. The index is sorted
// before anything is renamed, so the info file's failure line comes where
// the info file is written: before the sort's progress line.
ImportResult writeBase(ImportState& s, const std::vector<AreaPlan>& plans, const MappedFile& stored, long carried) {
  const std::string& id = s.info.bbsId;
  const long total = entryCount(s, carried);
  // The three files change only when the area file and the index were both
  // written whole; the info file goes last, so the packet counts as seen
  // only once its messages are in the base.
  BbsInfo info = s.info;
  info.messageTotal = total;
  info.areaTotal = s.areaTotal;
  BoardReplacement board(id);
  if (!board.stageInfo(formatBbsInfo(info))) console::print("VIRHE! %s \r\n", board.infoPath().c_str());

  long areaLines = 0;
  for (const AreaTable::Entry& e : s.areas)
    if (e.record.state != AreaState::None) ++areaLines;
  bool ok = board.stageAreaFile(formatAreaFile(areaLines, s.areas, total));
  if (!ok) reportUnwritable(board.areaFilePath());

  const int sorted = indexedAreas(s);
  if (ok && !board.stageIndex([&](const StagedFile::PieceWriter& put) { return writeIndex(s, plans, stored, carried, put); })) {
    reportUnwritable(board.indexPath());
    ok = false;
  }
  if (s.stamp.size >= 0) board.stageStamp(formatPacketStamp(s.stamp));
  const ImportResult result = ok ? commitBase(board) : ImportResult::CannotOpen;
  console::write("Lajittelee viestejä "_cp);
  console::write(std::string(static_cast<std::size_t>(sorted), '.'));
  console::write("\r\n");
  return result;
}

}  // namespace

void reportUnlisted(long count) {
  console::print(" %ld viestiä alueilta, joita CONTROL.DAT ei luettele, jää tallentamatta: paketti säilytetään"_cp.c_str(),
                 count);
}

ImportResult importMessages(ImportState& s) {
  const std::string& id = s.info.bbsId;
  const std::string textPath = boardFilePath(id, BoardFile::Text);
  MessageTextAppender text;
  bool textOpen = text.open(textPath);
  // Opened when the packet's messages were found.
  MessageFile& packet = s.packetMessages.file();
  if (!packet.isOpen()) {
    console::write("Ei avaa: MESSAGES.DAT\n"_cp);
    return ImportResult::CannotOpen;
  }
  if (!textOpen) {
    console::print("Ei avaa: %s.MSG\r\n"_cp.c_str(), id.c_str());
    return ImportResult::CannotOpen;
  }
  bool hasPersonalFile = false;
  // Looked up per message: a mark per record number of MESSAGES.DAT, where
  // every number a message can have lies.
  std::vector<bool> personal(static_cast<std::size_t>(packet.size() / static_cast<off_t>(QwkBlockSize)) + 1);
  for (long number : readPersonalNumbers(s.files, hasPersonalFile))
    if (number >= 0 && static_cast<std::size_t>(number) < personal.size()) personal[static_cast<std::size_t>(number)] = true;

  // Mapped: the stored records are carried over without being held twice.
  MappedFile stored;
  if (!stored.open(boardFilePath(id, BoardFile::Index), true, true)) console::write("Ei vanhoja viestejä tallessa \r\n"_cp);

  TextBatch batch(text);
  HeadersFile headers;
  headers.read(s.files.find("HEADERS.DAT"), static_cast<long long>(packet.size()));
  NewMessages in{packet,
                 headers,
                 batch,
                 personal,
                 hasPersonalFile,
                 comparableValue(s.info.userName, false),
                 textPath,
                 batch.offset(),
                 // Header lines for as many messages as the packet can hold.
                 2 * packet.size() + static_cast<off_t>(headers.bytes()) +
                     (packet.size() / static_cast<off_t>(QwkBlockSize) + 1) * HeaderLinesRoom};
  // Room for the messages the packet states, as far as MESSAGES.DAT can
  // hold them (a header block each).
  const long canHold = static_cast<long>(packet.size() / static_cast<off_t>(QwkBlockSize));
  s.messages.reserve(static_cast<std::size_t>(std::clamp<long>(std::min<long>(s.packetSize, canHold), 0, MaxMessages)));
  askForLargePages(s.messages.data(), s.messages.capacity() * IndexRecordSize);
  // No area is added from here on: the references hold.
  std::vector<AreaPlan> plans(static_cast<std::size_t>(s.areas.size()));
  long carried = 0;
  std::size_t planAt = 0;
  ImportResult result = ContinueImport;
  for (AreaTable::Entry& e : s.areas) {
    AreaPlan& plan = plans[planAt++];
    AreaRecord& area = e.record;
    const int i = e.number;
    if (area.state == AreaState::None) continue;
    const long storedFirst = area.firstIndex;
    const long storedTotal = area.totalCount;
    area.firstIndex = static_cast<std::int32_t>(entryCount(s, carried));
    area.totalCount = 0;
    std::uint8_t firstMark = MessageFlag::FirstInArea;
    if (area.state & AreaState::HasStored) {
      firstMark = 0;
      if (!carryStoredRun(s, area, i, stored, storedFirst, storedTotal, carried, plan)) return ImportResult::TableFull;
    }
    plan.newBegin = s.messages.size();
    result = addAreaMessages(s, in, area, i, firstMark, carried);
    plan.newEnd = s.messages.size();
    if (result != ContinueImport) break;
  }
  if (in.tooLarge) {
    // Refused whole: none of the packet's texts stays in the text file.
    batch.discard();
    text.truncate(static_cast<long>(in.startOffset));
    text.close();
  }
  if (result != ContinueImport) return result;

  reportSkipped(s);
  if (const long foreign = headers.foreignSections(); foreign > 0)
    console::print("\r\n HEADERS.DAT: %ld osiota ei kuulu tämän paketin viesteille, niitä ei käytetty"_cp.c_str(),
                   foreign);
  const long unlisted = unlistedMessages(s);
  if (unlisted > 0) {
    console::write("\r\n");
    reportUnlisted(unlisted);
  }
  s.stamp.notStored = unlisted;
  console::print("\r\n %ld viestiä, joista %ld uutta \r\n"_cp.c_str(), entryCount(s, carried), s.packetSize);
  batch.flush();
  if (!text.close()) {
    // The new texts are not all there: the base keeps its old files.
    reportUnwritable(textPath);
    return ImportResult::CannotOpen;
  }
  const ImportResult written = writeBase(s, plans, stored, carried);
  return written == ImportResult::Ok && unlisted > 0 ? ImportResult::KeptPacket : written;
}

}  // namespace kvl
