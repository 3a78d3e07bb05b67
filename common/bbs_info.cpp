#include "bbs_info.h"

namespace kvl {

std::string formatBbsInfo(const BbsInfo& info) {
  std::string out;
  for (const std::string* s : {&info.bbsId, &info.bbsName, &info.sysopName, &info.userName, &info.packetTime}) {
    out += *s;
    out += "\r\n";
  }
  out += std::to_string(info.messageTotal) + "\r\n";
  out += std::to_string(info.areaTotal) + "\r\n";
  return out;
}

}  // namespace kvl
