// The .INF file: seven lines describing a board and its last packet.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvl {

inline constexpr int BbsInfoLines = 7;

struct BbsInfo {
  std::string bbsId;       // 8
  std::string bbsName;     // 35
  std::string sysopName;   // 25
  std::string userName;    // 25
  std::string packetTime;  // 19, MM-DD-YYYY,HH:MM:SS
  long messageTotal = 0;
  long areaTotal = 0;
};

// The file's bytes: seven lines, each ended by CR LF.
std::string formatBbsInfo(const BbsInfo& info);

// Each program reads only the lines it needs, with its own line limit.
// Every reader is false when the file cannot be opened; lines past the end
// of the file read as empty.

// The reader's menu: lines 1 to 5 of the file at `path`, 79 characters each.
inline constexpr int MenuInfoLines = 5;
bool readInfoForMenu(const std::string& path, std::string (&lines)[MenuInfoLines]);

// The paths of every DATA/*.INF in the directory search's order: one board each.
std::vector<std::string> findInfoFiles();

// The importer: line 5, the time of the packet imported last, 79 characters.
bool readInfoForImporter(std::string_view bbsId, std::string& packetTime);

// The reply packer: line 2 (the board's name) and line 4 (the user's name),
// 79 characters each.
bool readInfoForPacker(std::string_view bbsId, std::string& bbsName, std::string& userName);

// Maintenance: line 2, the board's name, 127 characters. Also false when
// reading the first two lines failed (a directory in the file's place).
bool readInfoForMaintenance(std::string_view bbsId, std::string& bbsName);

}  // namespace kvl
