// Packing files into a new ZIP archive, as the reply packer needs it.
#pragma once

#include <string>
#include <vector>

namespace kvl {

enum class PackStatus {
  Ok = 0,
  Usage = 1,
  NoSource = 2,      // a directory is missing or a file cannot be read
  CannotWrite = 4,   // the archive cannot be written
  NothingToDo = 12,  // no file matched
};

// Creates `archive` (replacing it whole) from the regular files matching
// each "DIR/PATTERN" of `sources` (DOS pattern, e.g. "*.*"), each stored
// deflated under its name alone. The old archive stays on any failure.
PackStatus packFiles(const std::string& archive, const std::vector<std::string>& sources);

}  // namespace kvl
