#include "message_import.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "common/bbs_id.h"
#include "common/board_recovery.h"
#include "common/message_text.h"
#include "importer/import.h"
#include "importer/import_state.h"
#include "importer/mbf.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/safe_replace.h"
#include "platform/text_reader.h"

namespace kvl {

using namespace literals;

namespace {

constexpr int MaxPersonal = 50;
constexpr int MaxLineCount = INT16_MAX;

std::string field(const unsigned char* block, std::size_t offset, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(block) + offset, size);
}


}  // namespace

QwkHeader parseQwkHeader(const unsigned char b[QwkBlockSize]) {
  QwkHeader h;
  h.status = static_cast<char>(b[0]);
  h.number = field(b, 1, 7);
  h.date = field(b, 8, 8);
  h.time = field(b, 16, 5);
  h.to = field(b, 21, 25);
  h.from = field(b, 46, 25);
  h.subject = field(b, 71, 25);
  h.blockCount = parseLeadingInt(field(b, 116, 6));
  h.conference = b[123] | (unsigned(b[124]) << 8);
  return h;
}

std::string QwkHeader::indexDate() const {
  return {date[3], date[4], '.', date[0], date[1], '.', date[6], date[7]};
}

std::string QwkHeader::indexTime() const {
  std::string t = time;
  std::replace(t.begin(), t.end(), ':', '.');
  return t;
}

namespace {
constexpr std::uint64_t EachByte = 0x0101010101010101ULL;
constexpr std::uint64_t HighBits = 0x8080808080808080ULL;

// True when one of the eight bytes of `word` is `byte`.
constexpr bool holds(std::uint64_t word, unsigned char byte) {
  std::uint64_t x = word ^ (EachByte * byte);
  return ((x - EachByte) & ~x & HighBits) != 0;
}

void blankOut(char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] == '\r' || p[i] == '\n' || p[i] == '\x1a') p[i] = ' ';
}

// Copies `n` bytes, storing CR, LF and 0x1A as blanks; returns the end.
// They are rare, so eight bytes at a time are only looked at.
char* copyStored(char* out, const char* in, std::size_t n) {
  if (n == 0) return out;  // `in` may be the null of an empty view
  std::memcpy(out, in, n);
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, out + i, 8);
    if (holds(word, '\r') || holds(word, '\n') || holds(word, 0x1a)) blankOut(out + i, 8);
  }
  blankOut(out + i, n - i);
  return out + n;
}
}  // namespace

namespace {

// Stores one special byte of a message body: the line end ends a line (up
// to the 16-bit count), CR, LF and 0x1A become blanks.
inline char* storeSpecial(char* w, char c, int& lineCount) {
  if (static_cast<unsigned char>(c) == QwkLineEnd && lineCount < MaxLineCount) {
    *w++ = '\r';
    *w++ = '\n';
    ++lineCount;
  } else {
    *w++ = ' ';
  }
  return w;
}

inline bool isSpecial(char c) {
  return static_cast<unsigned char>(c) == QwkLineEnd || c == '\r' || c == '\n' || c == '\x1a';
}

// The body up to and including its last line end, in one pass over
// blocks of sixteen bytes. A block is stored whole; its first special byte
// (a line end, most often, about every third block) is stored in its place
// without a branch and the rest of the block moved after it; further ones
// are rare and take a loop. `w` has room for two bytes per byte and four
// more: what is written beyond the stored bytes is overwritten later.
char* storeBody(char* w, const char* p, const char* end, int& lineCount) {
#ifdef __SSE2__
  const __m128i lineEnd = _mm_set1_epi8(static_cast<char>(QwkLineEnd));
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), eof = _mm_set1_epi8('\x1a');
  // The rest after a special byte is read as sixteen bytes.
  while (end - p >= 33) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lineEnd), _mm_cmpeq_epi8(v, cr)),
                               _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, eof)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), v);
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    // k is 16 for a block without one: then the two bytes and the moved
    // rest land where the next block goes.
    const unsigned k = static_cast<unsigned>(__builtin_ctz(mask | 0x10000u));
    const unsigned found = mask != 0;
    const unsigned lineBreak =
        found & (static_cast<unsigned char>(p[k & 15]) == QwkLineEnd) & (lineCount < MaxLineCount);
    w[k] = lineBreak ? '\r' : ' ';
    w[k + 1] = '\n';
    char* rest = w + k + found + lineBreak;
    lineCount += static_cast<int>(lineBreak);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + 1)));
    mask &= mask - 1;
    unsigned done = k + found;  // bytes of the block in place before `rest`
    w = rest;
    while (mask != 0) {
      const unsigned j = static_cast<unsigned>(__builtin_ctz(mask));
      mask &= mask - 1;
      w = storeSpecial(w + (j - done), p[j], lineCount);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j + 1)));
      done = j + 1;
    }
    w += 16 - done;
    p += 16;
  }
#endif
  for (; p < end; ++p) w = isSpecial(*p) ? storeSpecial(w, *p, lineCount) : (*w = *p, w + 1);
  return w;
}

// A message's text as stored, written at `w`, which has room for two bytes
// per byte of `raw` and four more; returns the end.
char* storeText(char* w, std::string_view raw, int& lineCount) {
  const char terminator = static_cast<char>(QwkLineEnd);
  const std::size_t lastAt = raw.rfind(terminator);
  const std::size_t bodyLength = lastAt == std::string_view::npos ? 0 : lastAt + 1;
  w = storeBody(w, raw.data(), raw.data() + bodyLength, lineCount);
  std::string_view tail = raw.substr(bodyLength);
  // The blanks and NULs that pad the last block, looked at from the end.
  std::size_t textLength = tail.size();
  while (textLength > 0 && (tail[textLength - 1] == ' ' || tail[textLength - 1] == '\0')) --textLength;
  if (textLength > 0 && lineCount < MaxLineCount) {
    // Many boards end the last line without a terminator: it is still a line.
    w = copyStored(w, tail.data(), textLength);
    std::memcpy(w, "\r\n\r\n", 4);
    w += 4;
    ++lineCount;
  } else {
    w = copyStored(w, tail.data(), tail.size());
    *w++ = '\r';
    *w++ = '\n';
  }
  return w;
}

// Room storeText needs for `raw`.
std::size_t storedTextRoom(std::string_view raw) { return raw.size() * 2 + 4; }

}  // namespace

int appendStoredText(std::string& out, std::string_view raw) {
  int lineCount = 0;
  const std::size_t start = out.size();
  out.resize(start + storedTextRoom(raw));
  char* const begin = out.data() + start;
  char* w = storeText(begin, raw, lineCount);
  out.resize(start + static_cast<std::size_t>(w - begin));
  return lineCount;
}

StoredText storeMessageText(std::string_view raw) {
  StoredText text;
  text.lineCount = appendStoredText(text.bytes, raw);
  return text;
}

namespace {

// MESSAGES.DAT, read only at the positions the indexes name. Mapped when
// possible, so each text is copied once, into the text file.
class MessageFile {
 public:
  ~MessageFile() {
    if (map_) ::munmap(map_, static_cast<std::size_t>(size_));
    if (fd_ >= 0) ::close(fd_);
  }
  bool open(const std::string& path) {
    if (path.empty()) return false;
    fd_ = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW);
    struct stat st{};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
    size_ = st.st_size;
    if (size_ > 0) {
      void* p = ::mmap(nullptr, static_cast<std::size_t>(size_), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_, 0);
      if (p != MAP_FAILED) map_ = static_cast<char*>(p);
    }
    return true;
  }
  // Up to `length` bytes at `offset`, ending at the end of the file; the
  // view stays valid until the next call.
  std::string_view read(off_t offset, std::size_t length) {
    if (offset < 0 || offset >= size_) return {};
    length = static_cast<std::size_t>(std::min<off_t>(static_cast<off_t>(length), size_ - offset));
    if (map_) return {map_ + offset, length};
    buffer_.resize(length);
    std::size_t done = 0;
    while (done < length) {
      ssize_t n = ::pread(fd_, buffer_.data() + done, length - done, offset + static_cast<off_t>(done));
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    return {buffer_.data(), done};
  }
  off_t size() const { return size_; }

 private:
  int fd_ = -1;
  off_t size_ = 0;
  char* map_ = nullptr;
  std::string buffer_;
};

// The two header lines of a block, at their longest.
constexpr off_t HeaderLinesRoom = 128;
// Offsets into the text file are signed 32-bit.
constexpr off_t MaxTextFileSize = 0x7FFFFFFF;

// Collects text blocks and hands them to the text file in large pieces.
// The buffer is written straight into, with no filling first.
class TextBatch {
 public:
  explicit TextBatch(MessageTextAppender& file)
      : file_(file), buffer_(new char[FlushSize * 2]), capacity_(FlushSize * 2) {}
  ~TextBatch() { flush(); }
  long offset() const { return file_.offset() + static_cast<long>(used_); }
  // Appends the pieces as one line, stored as the text file's lines are.
  void line(std::initializer_list<std::string_view> pieces) {
    std::size_t length = 2;
    for (std::string_view piece : pieces) length += piece.size();
    char* const start = room(length);
    char* w = start;
    for (std::string_view piece : pieces) {
      if (!piece.empty()) std::memcpy(w, piece.data(), piece.size());
      w += piece.size();
    }
    blankOut(start, static_cast<std::size_t>(w - start));
    *w++ = '\r';
    *w++ = '\n';
    used_ += length;
  }
  // Appends a message's text blocks as stored; returns its line count.
  int text(std::string_view raw) {
    char* const start = room(storedTextRoom(raw));
    int lines = 0;
    used_ += static_cast<std::size_t>(storeText(start, raw, lines) - start);
    if (used_ >= FlushSize) flush();
    return lines;
  }
  void flush() {
    if (used_ > 0) file_.writeText(std::string_view(buffer_.get(), used_));
    used_ = 0;
  }

 private:
  static constexpr std::size_t FlushSize = std::size_t(1) << 18;
  // Room for `length` more bytes: what is collected goes first when they
  // do not fit, and a text larger than the buffer gets one of its own.
  char* room(std::size_t length) {
    if (capacity_ - used_ < length) {
      flush();
      if (capacity_ < length) {
        buffer_.reset(new char[length]);
        capacity_ = length;
      }
    }
    return buffer_.get() + used_;
  }

  MessageTextAppender& file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t used_ = 0;
};

// A QWK index file (PERSONAL.NDX, NNN.NDX) read record by record.
class QwkIndex {
 public:
  ~QwkIndex() {
    if (file_) std::fclose(file_);
  }
  bool open(const std::string& path) {
    if (path.empty()) return false;
    file_ = std::fopen(path.c_str(), "rb");
    return file_ != nullptr;
  }
  // False at the end of the file (a record that cannot be read whole).
  bool next(unsigned char record[QwkIndexRecordSize]) {
    return std::fread(record, 1, QwkIndexRecordSize, file_) == QwkIndexRecordSize;
  }

 private:
  std::FILE* file_ = nullptr;
};

// Unsigned bytes up to the terminator; a prefix comes first.
bool subjectBefore(const MessageEntry& a, const MessageEntry& b) {
  for (std::size_t i = 0; i < sizeof a.subject; ++i) {
    const auto x = static_cast<unsigned char>(a.subject[i]), y = static_cast<unsigned char>(b.subject[i]);
    if (x != y) return x < y;
    if (x == 0) return false;
  }
  return false;
}

void reportUnwritable(const std::string& path) {
  console::print("VIRHE! Tiedostoon %s ei voi kirjoittaa, viestikanta jää ennalleen\r\n"_cp.c_str(), path.c_str());
}

bool tableFull(const ImportState& s) {
  if (static_cast<int>(s.messages.size()) < MaxMessages) return false;
  console::write("\r\n\r\nViestitiedosto täynnä, viestejä ei lisätä\r\n"_cp);
  return true;
}

std::string ndxName(int area) {
  char name[16];
  std::snprintf(name, sizeof name, "%03d.NDX", area);
  return name;
}

}  // namespace

int importMessages(ImportState& s) {
  const std::string& id = s.info.bbsId;
  MessageTextAppender text;
  bool textOpen = text.open(dataFilePath(id, ".MSG"));
  MessageFile messages;
  if (!messages.open(s.files.find("MESSAGES.DAT"))) {
    console::write("Ei avaa: MESSAGES.DAT\n"_cp);
    return ImportCannotOpen;
  }
  if (!textOpen) {
    console::print("Ei avaa: %s.MSG\r\n"_cp.c_str(), id.c_str());
    return ImportCannotOpen;
  }

  std::vector<long> personal;
  {
    QwkIndex index;
    unsigned char record[QwkIndexRecordSize];
    if (index.open(s.files.find("PERSONAL.NDX"))) {
      while (static_cast<int>(personal.size()) < MaxPersonal && index.next(record)) {
        long number = mbfToRecordNumber(record);
        if (number < 1) break;
        personal.push_back(number);
      }
    }
    if (!personal.empty())
      console::print(" %d sinulle osoitttua viestiä\r\n"_cp.c_str(), static_cast<int>(personal.size()));
  }

  IndexReader stored;
  long storedRecords = 0;
  if (stored.open(dataFilePath(id, ".IND")))
    storedRecords = stored.recordCount();
  else
    console::write("Ei vanhoja viestejä tallessa \r\n"_cp);

  TextBatch batch(text);
  const off_t startOffset = batch.offset();
  const off_t textBudget = 2 * messages.size() + static_cast<off_t>(MaxMessages) * HeaderLinesRoom;
  for (int i = 0; i < MaxAreas; ++i) {
    AreaRecord& area = s.areas[static_cast<std::size_t>(i)];
    if (area.state == 0) continue;
    const long storedFirst = area.firstIndex;
    const long storedTotal = area.totalCount;
    area.firstIndex = static_cast<std::int16_t>(s.messages.size());
    area.totalCount = 0;
    std::uint8_t firstMark = FirstInArea;
    if (area.state & HasStored) {
      firstMark = 0;
      // A run beyond the stored index cannot be found either.
      if (!stored.isOpen() || storedFirst >= storedRecords || !stored.seekRecord(storedFirst)) {
        console::print(" Ei löydä vanhoja: %s (%ld) "_cp.c_str(), area.name.c_str(), storedFirst);
      } else {
        MessageEntry entry;
        for (long k = 0; k < storedTotal && stored.next(entry); ++k) {
          if (entry.area != i) {
            console::print(" Alueen %d viesti alueella %d ! "_cp.c_str(), static_cast<int>(entry.area), i);
            continue;
          }
          if (tableFull(s)) return ImportTableFull;
          s.messages.push_back(entry);
          ++area.totalCount;
        }
      }
    }

    QwkIndex index;
    if (!index.open(s.files.find(ndxName(i)))) continue;
    console::write("\r\n "_cp);
    console::write(area.name);
    console::write("  "_cp);
    area.state |= HasNew;
    const std::string areaNumber = std::to_string(i);
    unsigned char record[QwkIndexRecordSize];
    while (index.next(record)) {
      const long number = mbfToRecordNumber(record);
      if (number < 1) break;
      const off_t at = static_cast<off_t>(number - 1) * static_cast<off_t>(QwkBlockSize);
      QwkHeader h;
      std::string_view headerBytes = messages.read(at, QwkBlockSize);
      bool whole = headerBytes.size() == QwkBlockSize;
      if (whole) h = parseQwkHeader(reinterpret_cast<const unsigned char*>(headerBytes.data()));
      if (!whole || h.conference != static_cast<unsigned>(i)) {
        console::print(" @Virhe@ %d %d %d %d = %ld @ ", record[0], record[1], record[2], record[3], number);
        continue;
      }
      // Text blocks that run past the end of the file end with it.
      const off_t textAt = at + static_cast<off_t>(QwkBlockSize);
      const off_t left = std::max<off_t>(0, messages.size() - textAt);
      const off_t wanted = std::max<long>(0, h.blockCount - 1) * static_cast<off_t>(QwkBlockSize);
      const off_t textLength = std::min(wanted, left);
      // Text offsets are 32-bit, and a packet naming one long message over
      // and over must not fill the disk: an import stores at most twice
      // MESSAGES.DAT (each 0xE3 may become CR LF) and its header lines.
      const off_t end = static_cast<off_t>(batch.offset()) + 2 * textLength + HeaderLinesRoom;
      if (end > MaxTextFileSize || end - startOffset > textBudget) {
        console::print("\r\nVIRHE! Tiedosto %s kasvaisi liian suureksi, paketti jätetään tuomatta\r\n"_cp.c_str(),
                       dataFilePath(id, ".MSG").c_str());
        return ImportCannotOpen;
      }
      const bool isPersonal = std::find(personal.begin(), personal.end(), number) != personal.end();
      const long offset = batch.offset();
      const std::string date = h.indexDate();
      batch.line({h.number, " ", date, " ", h.indexTime()});
      batch.line({"(", areaNumber, ":", area.name, ") ", h.subject});
      console::write(isPersonal ? "*" : ".");

      const int lineCount = batch.text(messages.read(textAt, static_cast<std::size_t>(textLength)));

      MessageEntry entry;
      entry.flags = Present | firstMark;
      if (isPersonal) entry.flags |= Personal;
      if (h.isPrivate()) entry.flags |= Private;
      entry.flags2 = 0;
      setField(entry.from, h.from);
      setField(entry.to, h.to);
      setField(entry.subject, h.subject);
      setField(entry.date, date);
      entry.area = static_cast<std::int16_t>(i);
      entry.msgOffset = static_cast<std::int32_t>(offset);
      entry.lineCount = static_cast<std::int16_t>(lineCount);
      if (tableFull(s)) return ImportTableFull;
      s.messages.push_back(entry);
      firstMark = 0;
      ++area.totalCount;
      ++area.unreadCount;
      if (isPersonal) ++area.personalCount;
    }
  }

  const long entryCount = static_cast<long>(s.messages.size());
  console::print("\r\n %ld viestiä, joista %d uutta \r\n"_cp.c_str(), entryCount, static_cast<int>(s.packetCount));
  stored.close();
  batch.flush();
  if (!text.close()) {
    // The new texts are not all there: the base keeps its old files.
    reportUnwritable(dataFilePath(id, ".MSG"));
    return ImportCannotOpen;
  }

  // The three files change only when the area file and the index were both
  // written whole; the info file goes last, so the packet counts as seen
  // only once its messages are in the base.
  BbsInfo info = s.info;
  info.messageTotal = entryCount;
  info.areaTotal = s.areaTotal;
  StagedFile infFile(dataFilePath(id, ".INF"));
  const bool infStaged = infFile.write(formatBbsInfo(info));
  if (!infStaged) console::print("VIRHE! %s \r\n", infFile.target().c_str());

  long areaLines = 0;
  for (const AreaRecord& r : s.areas)
    if (r.state != 0) ++areaLines;
  StagedFile areaFile(dataFilePath(id, ".BBS"));
  bool ok = areaFile.write(formatAreaFile(areaLines, s.areas, entryCount));
  if (!ok) reportUnwritable(areaFile.target());

  console::write("Lajittelee viestejä "_cp);
  for (int i = 0; i < MaxAreas; ++i) {
    const AreaRecord& area = s.areas[static_cast<std::size_t>(i)];
    if (!(area.state & (HasStored | HasNew))) continue;
    if (area.totalCount > 0) {
      auto first = s.messages.begin() + area.firstIndex;
      auto end = first + area.totalCount;
      for (auto it = first; it != end; ++it) it->flags &= static_cast<std::uint8_t>(~FirstInArea);
      std::sort(first, end, subjectBefore);
      first->flags |= FirstInArea;
    }
    console::write(".");
  }

  StagedFile indexFile(dataFilePath(id, ".IND"));
  if (ok && !indexFile.write(encodeIndex(s.messages))) {
    reportUnwritable(indexFile.target());
    ok = false;
  }
  int result = ImportOk;
  if (!ok) {
    result = ImportCannotOpen;
  } else {
    // One change: a stop between the renames is finished by the next start.
    const std::string journal = boardJournalPath(id);
    if (infStaged)
      commitTogether(journal, {&indexFile, &areaFile, &infFile});
    else
      commitTogether(journal, {&indexFile, &areaFile});
    if (!indexFile.committed()) {
      reportUnwritable(indexFile.target());
      result = ImportCannotOpen;
    } else if (!areaFile.committed()) {
      reportUnwritable(areaFile.target());
      result = ImportCannotOpen;
    } else if (infStaged && !infFile.committed()) {
      // Reported and skipped: the messages are in, only the board's info is old.
      console::print("VIRHE! %s \r\n", infFile.target().c_str());
    }
  }
  console::write("\r\n");
  return result;
}

}  // namespace kvl
