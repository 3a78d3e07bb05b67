/*
 * Writes the .INF file and reads back the parts each program needs. Lines are known by position
 * alone, so the order in formatBbsInfo and the indexes used by the readers must change together.
 */
#include "bbs_info.h"

#include "bbs_id.h"
#include "platform/dir_search.h"
#include "platform/text_reader.h"

namespace kvl {

namespace {
constexpr std::size_t InfoLineLimit = 79;
constexpr std::size_t MaintenanceLineLimit = 127;

std::string infoPath(std::string_view bbsId) { return boardFilePath(bbsId, BoardFile::Info); }
}  // namespace

std::string formatBbsInfo(const BbsInfo& info) {
  std::string out;
  // The time is the fifth line here, which the importer finds as lines[4].
  for (const std::string* s : {&info.bbsId, &info.bbsName, &info.sysopName, &info.userName, &info.packetTime}) {
    out += *s;
    out += "\r\n";
  }
  out += std::to_string(info.messageTotal) + "\r\n";
  out += std::to_string(info.areaTotal) + "\r\n";
  return out;
}

bool readInfoForMenu(const std::string& path, std::string (&lines)[MenuInfoLines]) {
  return readLeadingLines(path, MenuInfoLines, InfoLineLimit, lines);
}

std::vector<std::string> findInfoFiles() {
  std::vector<std::string> paths;
  // The search is given the directory apart from the pattern, so it is put before each name to
  // make a usable path.
  for (const std::string& name : findFiles(DataDir, "*.INF")) paths.push_back(std::string(DataDir) + name);
  return paths;
}

bool readInfoForImporter(std::string_view bbsId, std::string& packetTime) {
  std::string lines[5];
  if (!readLeadingLines(infoPath(bbsId), 5, InfoLineLimit, lines)) return false;
  packetTime = std::move(lines[4]);
  return true;
}

bool readInfoForPacker(std::string_view bbsId, std::string& bbsName, std::string& userName) {
  std::string lines[4];
  if (!readLeadingLines(infoPath(bbsId), 4, InfoLineLimit, lines)) return false;
  bbsName = std::move(lines[1]);
  userName = std::move(lines[3]);
  return true;
}

bool readInfoForMaintenance(std::string_view bbsId, std::string& bbsName) {
  TextReader in;
  if (!in.open(infoPath(bbsId))) return false;
  in.readLine(MaintenanceLineLimit);
  bbsName = in.readLine(MaintenanceLineLimit);
  // Only a read error counts as failure; a file that merely ends early still succeeds, with an
  // empty name.
  return !in.ioError();
}

}  // namespace kvl
