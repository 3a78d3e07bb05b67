/*
 * Lists the work directory once into a map keyed by upper-cased name and answers every lookup from
 * it, so files added later are not seen. Returned paths keep the spelling the listing gave.
 */
#include "packet_files.h"

#include "platform/dir_search.h"
#include "platform/paths.h"

namespace kvl {

bool isPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

PacketFiles::PacketFiles(std::string dir) : dir_(std::move(dir)) {
  // emplace keeps the first entry, so of two names differing only in case the later one listed is
  // dropped.
  for (const std::string& name : findFiles(dir_, "*.*")) byUpperName_.emplace(upperAscii(name), name);
}

std::string PacketFiles::find(std::string_view name) const {
  if (!isPlainFileName(name)) return {};
  auto it = byUpperName_.find(upperAscii(name));
  if (it == byUpperName_.end()) return {};
  std::string path = dir_;
  if (!path.empty() && path.back() != '/') path += '/';
  return path + it->second;
}

std::vector<std::pair<long, std::string>> PacketFiles::indexFiles() const {
  std::vector<std::pair<long, std::string>> out;
  constexpr std::string_view Suffix = ".NDX";
  for (const auto& [upper, name] : byUpperName_) {
    // A bare ".NDX" has no digits and is skipped.
    if (upper.size() <= Suffix.size() || !upper.ends_with(Suffix)) continue;
    const std::string_view digits = std::string_view(upper).substr(0, upper.size() - Suffix.size());
    long number = 0;
    bool ok = true;
    for (char c : digits) {
      if (c < '0' || c > '9') {
        ok = false;
        break;
      }
      // 99999999 is below the bound of 100000000 and can still grow to 999999999; a further digit
      // gives the limit, which then stays, so a 32-bit long cannot overflow.
      number = number >= IndexNumberTooLarge / 10 ? IndexNumberTooLarge : number * 10 + (c - '0');
    }
    if (!ok) continue;
    std::string path = dir_;
    if (!path.empty() && path.back() != '/') path += '/';
    out.push_back({number, path + name});
  }
  return out;
}

}  // namespace kvl
