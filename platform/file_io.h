// Small whole-file operations with every write checked.
#pragma once

#include <string>
#include <string_view>

namespace kvl {

bool readWholeFile(const std::string& path, std::string& out);
// Creates or truncates; true only when every byte and the close succeeded.
bool writeWholeFile(const std::string& path, std::string_view data);
// Appends, creating the file when missing.
bool appendToFile(const std::string& path, std::string_view data);
bool fileExists(const std::string& path);
bool isDirectory(const std::string& path);
// Size in bytes, or -1 when the file cannot be examined.
long fileSize(const std::string& path);
bool removeFile(const std::string& path);

// Writes all of `data` to `fd`, going on after a short write or a signal;
// false at the first error or a write that takes nothing.
bool writeAll(int fd, std::string_view data);

}  // namespace kvl
