// A whole file seen as bytes in memory: mapped where the system allows,
// else read in, so that large files are taken in one piece.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/file_handle.h"

namespace kvl {

class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile() { close(); }

  // Never creates; only an ordinary file. `populate` reads every page in at
  // once, for a file that is to be read whole; otherwise pages come as they
  // are touched. A symbolic link is followed only with `followLink` (the
  // base's own files, not a packet's). False when the file cannot be opened
  // or read.
  bool open(const std::string& path, bool populate = true, bool followLink = false);
  void close();
  bool isOpen() const { return static_cast<bool>(fd_); }
  off_t size() const { return size_; }
  // The whole file (empty for an empty one); valid until close().
  std::string_view bytes() const { return {map_ ? map_ : buffer_.data(), static_cast<std::size_t>(size_)}; }
  // Up to `length` bytes at `offset`, ending at the end of the file.
  std::string_view read(off_t offset, std::size_t length) const;

 private:
  FdHandle fd_;
  off_t size_ = 0;
  char* map_ = nullptr;
  std::string buffer_;  // the contents when the file could not be mapped
};

// Memory of many megabytes about to be filled (a table, a file's new
// contents) is asked to come in large pages, where the system has them:
// far fewer page faults.
void askForLargePages(void* data, std::size_t bytes);

}  // namespace kvl
