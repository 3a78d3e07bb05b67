#include "control_file.h"

#include <cstdint>
#include <cstdio>
#include <set>

#include "common/bbs_id.h"
#include "common/area_file.h"
#include "common/bbs_info.h"
#include "common/board_recovery.h"
#include "common/side_file.h"
#include "importer/import.h"
#include "importer/import_state.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/text_reader.h"

namespace kvl {

using namespace literals;

namespace {

// Every line is read whole and cut to its field afterwards, so that an
// over-long line never shifts the lines after it.
std::string cut(std::string text, std::size_t length) {
  if (text.size() > length) text.resize(length);
  return text;
}

// A read that found something, or at least a line end, counts as done.
std::optional<std::string> readIfPresent(TextReader& in, std::size_t keep) {
  if (!in.good()) return std::nullopt;
  std::string line = in.readWholeLine(keep);
  if (line.empty() && !in.good()) return std::nullopt;
  return line;
}

// A number line is kept whole: blanks before the digits are any length.
constexpr std::size_t NumberKeep = std::string::npos;
constexpr std::size_t FileNameKeep = 79;

// The packet's count is a 32-bit number: one beyond it is held at its end,
// so that it is still refused as too large rather than wrapped.
std::int32_t countValue(long v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

}  // namespace

bool readControlFile(const std::string& path, ControlFile& c) {
  TextReader in;
  if (!in.open(path)) return false;
  c.bbsName = in.readWholeLine(35);
  in.readWholeLine(0);
  in.readWholeLine(0);
  // Lines 4 and 5 are split at their first comma within the line: a line
  // without one is taken whole, so the lines after it keep their places.
  std::string sysop = in.readWholeLine();
  c.sysopName = cut(sysop.substr(0, sysop.find(',')), 25);
  std::string door = in.readWholeLine();
  std::size_t comma = door.find(',');
  c.bbsId = cut(comma == std::string::npos ? door : door.substr(comma + 1), 8);
  c.packetTime = in.readWholeLine(19);
  c.userName = in.readWholeLine(25);
  in.readWholeLine(0);
  in.readWholeLine(0);
  c.messageCount = countValue(parseLeadingInt(in.readWholeLine(NumberKeep)));
  long count = static_cast<std::int16_t>(parseLeadingInt(in.readWholeLine(NumberKeep))) + 1L;
  // A count beyond the file's real pairs ends where the file does.
  for (long i = 0; i < count; ++i) {
    std::optional<std::string> number = readIfPresent(in, NumberKeep);
    if (!number) break;
    ControlFile::Conference conference;
    conference.number = parseLeadingInt(*number);
    conference.name = in.readWholeLine(26);
    c.conferences.push_back(std::move(conference));
  }
  c.welcomeFile = readIfPresent(in, FileNameKeep);
  c.newsFile = readIfPresent(in, FileNameKeep);
  c.goodbyeFile = readIfPresent(in, FileNameKeep);
  return true;
}

namespace {

void copySideFile(const ImportState& s, const std::optional<std::string>& name, BoardFile file) {
  if (!name) return;
  // DOS ignored trailing blanks in a file name.
  std::string_view plain = *name;
  while (!plain.empty() && plain.back() == ' ') plain.remove_suffix(1);
  std::string source = s.files.find(plain);
  if (!source.empty()) copyTextFile(source, boardFilePath(s.info.bbsId, file));
}

void refuseDamaged(const ImportState& s) {
  console::print("Virhe : Virheellinen viestipaketti %s \n"_cp.c_str(), printableText(s.packetName).c_str());
}

// Step 8 of the control phase: the stored area table and the stored total.
ImportResult loadStoredAreas(ImportState& s) {
  ImporterAreaRead read;
  if (!readAreaFileForImporter(s.info.bbsId, s.areas, read)) return ContinueImport;
  if (read.damaged) console::print("Virhe tiedostossa %s.BBS\r\n"_cp.c_str(), s.info.bbsId.c_str());
  const long stored = read.recordCount;
  const long count = s.packetSize;
  if (stored + count > MaxMessages) {
    console::print("KUVELO pystyy käsittelemään kerrallaan enintâän %d viestiä \r\n"_cp.c_str(), MaxMessages);
    console::write("yhtä BBS-järjestelmää kohden\r\n"_cp);
    console::print("Sinun on poistettava %ld viestiä voidaksesi avata\r\n"_cp.c_str(), stored + count - MaxMessages);
    console::write("tämän paketin.\r\n"_cp);
    return ImportResult::BaseFull;
  }
  return ContinueImport;
}

// The conferences with messages, in this packet or stored, go into the
// area table first, the others after them, each group in the control
// file's order; those the table cannot hold are skipped.
void assignAreas(ImportState& s, const ControlFile& c) {
  std::set<long> wanted;
  std::set<long> inRange;
  for (const auto& conference : c.conferences)
    if (conference.number >= 0 && conference.number <= MaxAreaNumber) inRange.insert(conference.number);
  if (static_cast<long>(inRange.size()) > MaxAreas) {
    for (long number : s.packetMessages.conferences()) wanted.insert(number);
    AreaTable stored = makeAreaTable();
    if (readAreaFileForReader(s.info.bbsId, stored))
      for (const AreaTable::Entry& e : stored)
        if (e.record.totalCount > 0) wanted.insert(e.number);
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& conference : c.conferences) {
      // Every conference in the first pass when the table holds them all.
      if (!wanted.empty() && (pass == 0) != (wanted.count(conference.number) > 0)) continue;
      if (wanted.empty() && pass == 1) break;
      const bool isInRange = inRange.count(conference.number) > 0;
      AreaRecord* r = isInRange ? s.areas.add(static_cast<int>(conference.number)) : nullptr;
      if (!r) {
        s.skipped.push_back({conference.number, conference.name, isInRange});
        continue;
      }
      r->state = AreaState::Defined;
      r->name = conference.name;
    }
  }
}

// The packet's stamp: its time, and its MESSAGES.DAT's size and digest.
PacketStamp stampOf(const ImportState& s) {
  PacketStamp stamp;
  stamp.packetTime = s.info.packetTime;
  stamp.size = s.packetMessages.readable() ? s.packetMessages.size() : -1;
  stamp.digest = s.packetMessages.digest();
  return stamp;
}

// A packet was imported before when its time is the one last imported and,
// where the base keeps the last MESSAGES.DAT's stamp, its MESSAGES.DAT is
// that one: a host writes the time without seconds, so two packets of one
// minute differ only in their messages.
// `notStored`: the messages of it the last import could not store.
bool seenBefore(const ImportState& s, long& notStored) {
  notStored = 0;
  std::string storedTime;
  if (!readInfoForImporter(s.info.bbsId, storedTime) || storedTime != s.info.packetTime) return false;
  const std::optional<PacketStamp> last = readPacketStamp(s.info.bbsId);
  // Without a stamp of that import, the time alone decides.
  if (!last || last->packetTime != storedTime) return true;
  if (!last->samePacket(s.stamp)) return false;
  notStored = last->notStored;
  return true;
}

}  // namespace

ImportResult importControlFile(ImportState& s) {
  ControlFile c;
  std::string path = s.files.find("CONTROL.DAT");
  if (path.empty() || !readControlFile(path, c)) {
    refuseDamaged(s);
    return ImportResult::Damaged;
  }
  // The identifier names the board's files: one that could leave DATA/ or
  // name no file is a damaged packet, refused before anything is written.
  if (!isValidBbsId(c.bbsId)) {
    refuseDamaged(s);
    return ImportResult::Damaged;
  }
  // The board is locked for the whole import, side files included; one that
  // another program has open keeps its packet for the next run.
  if (!s.boardLock.tryAcquire(boardLockPath(c.bbsId)) && s.boardLock.busy()) {
    console::print("BBS %s on toisen ohjelman käytössä, paketti %s jää odottamaan\r\n"_cp.c_str(),
                   c.bbsId.c_str(), printableText(s.packetName).c_str());
    return ImportResult::CannotOpen;
  }
  // A change of the base that a stopped program left half done is finished
  // before the stored files are read.
  finishInterruptedChanges(c.bbsId);
  s.info.bbsName = c.bbsName;
  s.info.sysopName = c.sysopName;
  s.info.bbsId = c.bbsId;
  s.info.packetTime = c.packetTime;
  s.info.userName = c.userName;
  s.packetCount = c.messageCount;
  s.areaTotal = static_cast<long>(c.conferences.size());
  s.packetMessages.read(s.files);
  s.stamp = stampOf(s);
  assignAreas(s, c);

  copySideFile(s, c.welcomeFile, BoardFile::Welcome);
  copySideFile(s, std::optional<std::string>("NEWFILES.DAT"), BoardFile::NewFiles);
  copySideFile(s, c.newsFile, BoardFile::News);
  copySideFile(s, c.goodbyeFile, BoardFile::Goodbye);

  // A host that writes 0 as the count gets the count of its messages.
  s.packetSize = s.packetCount;
  if (s.packetCount < 1 && s.packetMessages.readable()) s.packetSize = s.packetMessages.count();
  if (s.packetSize > MaxMessages) {
    console::write("Liian suuri messupaketti KUVELON käsiteltäväksi! \r\n"_cp);
    console::print("KUVELO pystyy käsittelemään enintään %d viestin paketteja\r\n"_cp.c_str(), MaxMessages);
    return ImportResult::TooLarge;
  }
  if (s.packetCount < 1 && !s.packetMessages.readable()) {
    console::write("VAROITUS! "_cp);
    console::write(printableText(s.info.bbsName));
    console::write(" ei ilmoita paketissa olevien viestien määrää\r\n"_cp);
    console::write("Liian suuri kyseisen BBS-järjestelmän viestipaketti saattaa\r\n"_cp);
    console::write("aiheuttaa odottamattomia seuraamuksia!\r\n"_cp);
    s.unstatedSize = true;
  } else {
    console::print("%s  %ld viestiä paketissa \r\n"_cp.c_str(), printableText(s.info.bbsName).c_str(), s.packetSize);
    s.unstatedSize = false;
  }

  long notStored = 0;
  if (seenBefore(s, notStored)) {
    console::write("Paketti on jo avattu aiemmin\r\n\r\n"_cp);
    if (notStored == 0) return ImportResult::Ok;
    // Kept as it was the first time: its unstored messages stay with it.
    reportUnlisted(notStored);
    console::write("\r\n");
    return ImportResult::KeptPacket;
  }
  return loadStoredAreas(s);
}

}  // namespace kvl
