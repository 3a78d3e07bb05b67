#include "message_import.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/bbs_id.h"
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

char storedByte(char c) { return (c == '\r' || c == '\n' || c == '\x1a') ? ' ' : c; }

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

StoredText storeMessageText(std::string_view raw) {
  StoredText out;
  out.bytes.reserve(raw.size() + raw.size() / 32 + 8);
  const std::size_t last = raw.rfind(static_cast<char>(QwkLineEnd));
  const std::size_t bodyEnd = last == std::string_view::npos ? 0 : last + 1;
  for (std::size_t i = 0; i < bodyEnd; ++i) {
    char c = raw[i];
    if (static_cast<unsigned char>(c) == QwkLineEnd) {
      if (out.lineCount < MaxLineCount) {
        out.bytes += "\r\n";
        ++out.lineCount;
      } else {
        out.bytes += ' ';
      }
    } else {
      out.bytes += storedByte(c);
    }
  }
  std::string_view tail = raw.substr(bodyEnd);
  std::size_t textEnd = tail.find_last_not_of(std::string_view(" \0", 2));
  if (textEnd != std::string_view::npos && out.lineCount < MaxLineCount) {
    // Many boards end the last line without a terminator: it is still a line.
    for (char c : tail.substr(0, textEnd + 1)) out.bytes += storedByte(c);
    out.bytes += "\r\n";
    ++out.lineCount;
    out.bytes += "\r\n";
  } else {
    for (char c : tail) out.bytes += storedByte(c);
    out.bytes += "\r\n";
  }
  return out;
}

namespace {

// MESSAGES.DAT, read only at the positions the indexes name.
class MessageFile {
 public:
  ~MessageFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool open(const std::string& path) {
    if (path.empty()) return false;
    fd_ = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW);
    struct stat st{};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
    size_ = st.st_size;
    return true;
  }
  // Reads up to `length` bytes at `offset`; stops at the end of the file.
  std::size_t read(off_t offset, std::size_t length, char* out) const {
    if (offset < 0 || offset >= size_) return 0;
    length = static_cast<std::size_t>(std::min<off_t>(static_cast<off_t>(length), size_ - offset));
    std::size_t done = 0;
    while (done < length) {
      ssize_t n = ::pread(fd_, out + done, length - done, offset + static_cast<off_t>(done));
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }
  off_t size() const { return size_; }

 private:
  int fd_ = -1;
  off_t size_ = 0;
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

bool subjectBefore(const MessageEntry& a, const MessageEntry& b) {
  std::string_view x = fieldText(a.subject), y = fieldText(b.subject);
  return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
    return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
  });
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

  std::string body;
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
    unsigned char record[QwkIndexRecordSize];
    unsigned char header[QwkBlockSize];
    while (index.next(record)) {
      const long number = mbfToRecordNumber(record);
      if (number < 1) break;
      const off_t at = static_cast<off_t>(number - 1) * static_cast<off_t>(QwkBlockSize);
      QwkHeader h;
      bool whole = messages.read(at, QwkBlockSize, reinterpret_cast<char*>(header)) == QwkBlockSize;
      if (whole) h = parseQwkHeader(header);
      if (!whole || h.conference != static_cast<unsigned>(i)) {
        console::print(" @Virhe@ %d %d %d %d = %ld @ ", record[0], record[1], record[2], record[3], number);
        continue;
      }
      const bool isPersonal = std::find(personal.begin(), personal.end(), number) != personal.end();
      const long offset = text.offset();
      text.writeLine(h.number + " " + h.indexDate() + " " + h.indexTime());
      text.writeLine("(" + std::to_string(i) + ":" + area.name + ") " + h.subject);
      console::write(isPersonal ? "*" : ".");

      // Text blocks that run past the end of the file end with it.
      const off_t textAt = at + static_cast<off_t>(QwkBlockSize);
      const off_t left = std::max<off_t>(0, messages.size() - textAt);
      const off_t wanted = std::max<long>(0, h.blockCount - 1) * static_cast<off_t>(QwkBlockSize);
      body.resize(static_cast<std::size_t>(std::min(wanted, left)));
      body.resize(messages.read(textAt, body.size(), body.data()));
      StoredText lines = storeMessageText(body);
      text.writeText(lines.bytes);

      MessageEntry entry;
      entry.flags = Present | firstMark;
      if (isPersonal) entry.flags |= Personal;
      if (h.isPrivate()) entry.flags |= Private;
      entry.flags2 = 0;
      setField(entry.from, h.from);
      setField(entry.to, h.to);
      setField(entry.subject, h.subject);
      setField(entry.date, h.indexDate());
      entry.area = static_cast<std::int16_t>(i);
      entry.msgOffset = static_cast<std::int32_t>(offset);
      entry.lineCount = static_cast<std::int16_t>(lines.lineCount);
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
  } else if (!indexFile.commit()) {
    reportUnwritable(indexFile.target());
    result = ImportCannotOpen;
  } else if (!areaFile.commit()) {
    reportUnwritable(areaFile.target());
    result = ImportCannotOpen;
  } else if (!infStaged) {
    result = ImportCannotOpen;  // reported when it could not be written
  } else if (!infFile.commit()) {
    console::print("VIRHE! %s \r\n", infFile.target().c_str());
    result = ImportCannotOpen;
  }
  console::write("\r\n");
  return result;
}

}  // namespace kvl
