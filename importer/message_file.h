// The packet's MESSAGES.DAT as the importer reads it.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/file_handle.h"

namespace kvl {

// MESSAGES.DAT, read only at the positions the indexes name. Mapped when
// possible, so each text is copied once, into the text file.
class MessageFile {
 public:
  MessageFile() = default;
  MessageFile(const MessageFile&) = delete;
  MessageFile& operator=(const MessageFile&) = delete;
  ~MessageFile();
  bool open(const std::string& path);
  // Up to `length` bytes at `offset`, ending at the end of the file; the
  // view stays valid until the next call.
  std::string_view read(off_t offset, std::size_t length);
  off_t size() const { return size_; }

 private:
  FdHandle fd_;
  off_t size_ = 0;
  char* map_ = nullptr;
  std::string buffer_;
};

}  // namespace kvl
