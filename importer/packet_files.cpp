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

}  // namespace kvl
