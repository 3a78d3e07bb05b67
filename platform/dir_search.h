// Directory search by DOS pattern.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvl {

// True when `name` matches a DOS pattern of `*` and `?`, ignoring case.
// "*.*" matches every name, with or without an extension.
bool matchesDosPattern(std::string_view name, std::string_view pattern);

// Names (no directory part) of the regular files in `dir` matching
// `pattern`: no directories, symbolic links or dot files; sorted by byte
// value so that every run sees the same order. An empty `dir` is the
// current directory.
std::vector<std::string> findFiles(const std::string& dir, std::string_view pattern);

// Splits "DIR/PATTERN" at its last '/' into the two parts of findFiles.
std::vector<std::string> findFilesByPath(const std::string& pathPattern);

}  // namespace kvl
