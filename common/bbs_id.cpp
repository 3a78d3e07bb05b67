#include "bbs_id.h"

#include "platform/paths.h"

namespace kvl {

bool isValidBbsId(std::string_view id) {
  if (id.empty() || id.size() > MaxBbsIdLength) return false;
  constexpr std::string_view extra = "_-$#&@!%'()^{}~";
  for (char c : id) {
    bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!alnum && extra.find(c) == std::string_view::npos) return false;
  }
  return true;
}

std::string dataFilePath(std::string_view bbsId, std::string_view extension) {
  return std::string(DataDir) + upperAscii(bbsId) + std::string(extension);
}

}  // namespace kvl
