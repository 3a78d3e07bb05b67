#include "area_file.h"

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

}  // namespace kvl
