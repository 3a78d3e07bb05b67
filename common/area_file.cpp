#include "area_file.h"

#include "bbs_id.h"
#include "message_entry.h"
#include "platform/dir_search.h"
#include "platform/text_reader.h"

namespace kvl {

std::string formatAreaLine(int area, const AreaRecord& r) {
  std::string line;
  for (long v : {static_cast<long>(area), static_cast<long>(r.totalCount), static_cast<long>(r.unreadCount),
                 static_cast<long>(r.personalCount), static_cast<long>(r.markedCount),
                 static_cast<long>(r.firstIndex)}) {
    line += std::to_string(v);
    line += ' ';
  }
  line += r.name;
  return line;
}

std::string formatAreaFile(long areaCount, const AreaTable& table, long recordCount) {
  std::string out = std::to_string(areaCount) + "\r\n\r\n\r\n";
  for (int k = 0; k < static_cast<int>(table.size()); ++k) {
    if (table[k].state == 0) continue;
    out += formatAreaLine(k, table[k]);
    out += "\r\n";
  }
  out += std::to_string(recordCount) + "\r\n";
  return out;
}

AreaNumbers readAreaNumbers(TextReader& in) {
  AreaNumbers n;
  while (n.read < 6 && in.readInt(n.value[n.read])) ++n.read;
  return n;
}

namespace {
constexpr std::size_t ReaderNameLength = 25;
constexpr std::size_t ReaderLineLimit = 79;
constexpr std::size_t ImporterLineLimit = 255;

std::string areaFilePath(std::string_view bbsId) { return dataFilePath(bbsId, ".BBS"); }

std::int16_t narrow(long v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<std::int16_t>(v);
}
}  // namespace

std::vector<std::string> findAreaFiles() { return findFiles(DataDir, "*.BBS"); }

std::string areaFileBbsId(std::string_view fileName) {
  return std::string(fileName.substr(0, fileName.size() - 4));
}

bool readAreaFileForReader(std::string_view bbsId, AreaTable& areas) {
  TextReader in;
  if (!in.open(areaFilePath(bbsId))) return false;
  long n = 0;
  if (!in.readInt(n)) return false;
  in.readLine(ReaderLineLimit);
  in.readLine(ReaderLineLimit);
  if (!in.good() || n <= 0) return false;

  for (AreaRecord& r : areas) r.state = 0;
  for (long i = 0; i < n; ++i) {
    // Past the end every further line reads as nothing; a count of millions
    // must not keep the reader spinning on it.
    if (!in.good()) break;
    AreaNumbers v = readAreaNumbers(in);
    std::string rest = in.readLine(ReaderLineLimit);
    if (v.read == 0 || v.value[0] < 0 || v.value[0] >= static_cast<long>(areas.size())) continue;
    AreaRecord& r = areas[static_cast<std::size_t>(v.value[0])];
    std::int16_t* fields[5] = {&r.totalCount, &r.unreadCount, &r.personalCount, &r.markedCount,
                               &r.firstIndex};
    for (int f = 1; f < v.read; ++f) *fields[f - 1] = narrow(v.value[f]);
    r.state = 1;
    r.name = rest.size() > 1 ? rest.substr(1, ReaderNameLength) : std::string();
  }
  return true;
}

bool readAreaFileForImporter(std::string_view bbsId, AreaTable& areas, ImporterAreaRead& result) {
  result = ImporterAreaRead{};
  TextReader in;
  if (!in.open(areaFilePath(bbsId))) return false;
  long n = 0;
  bool damaged = !in.readInt(n);
  for (long line = 0; !damaged && line < n; ++line) {
    AreaNumbers v = readAreaNumbers(in);
    if (v.read < 6 || !in.good()) {
      damaged = true;
      break;
    }
    in.readLine(ImporterLineLimit);  // the name
    long k = v.value[0];
    if (k < 0 || k >= static_cast<long>(areas.size())) continue;  // cannot be held; dropped
    AreaRecord& r = areas[static_cast<std::size_t>(k)];
    r.totalCount = static_cast<std::int16_t>(v.value[1]);
    r.unreadCount = static_cast<std::int16_t>(v.value[2]);
    r.personalCount = static_cast<std::int16_t>(v.value[3]);
    r.markedCount = static_cast<std::int16_t>(v.value[4]);
    r.firstIndex = static_cast<std::int16_t>(v.value[5]);
    if ((r.state & AreaState::Defined) && r.totalCount > 0) r.state |= AreaState::HasStored;
  }
  result.damaged = damaged;
  if (damaged || !in.readInt(result.recordCount)) {
    // The last line is lost: count what the stored index really holds.
    IndexReader index;
    result.recordCount = index.open(dataFilePath(bbsId, ".IND")) ? index.recordCount() : 0;
  }
  return true;
}

}  // namespace kvl
