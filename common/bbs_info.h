// The .INF file: seven lines describing a board and its last packet.
#pragma once

#include <string>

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

}  // namespace kvl
