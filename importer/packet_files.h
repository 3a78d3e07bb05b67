// The files of one unpacked packet in the work directory.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvl {

// True for a name that can only mean a file of the work directory itself:
// not empty, no directory part ('/' or '\'), not "." or "..".
bool isPlainFileName(std::string_view name);

// The regular files of the work directory, listed once. Names are matched
// regardless of letter case, as DOS does, and links or directories are
// never offered, so nothing outside the directory is read.
inline constexpr long IndexNumberTooLarge = 1000000000;

class PacketFiles {
 public:
  explicit PacketFiles(std::string dir);

  const std::string& dir() const { return dir_; }
  // The path of the file named `name` (any case), or empty when there is none.
  std::string find(std::string_view name) const;
  // The conference index files: every name that is digits then ".NDX", in
  // any case ("5.NDX", "012.ndx", "00005.NDX"), with the conference its
  // digits name (IndexNumberTooLarge past nine digits), in name order.
  std::vector<std::pair<long, std::string>> indexFiles() const;

 private:
  std::string dir_;
  std::map<std::string, std::string> byUpperName_;
};

}  // namespace kvl
