/*
 * Opens a file read-only and hands out ranges of it as views, from a memory map when there is one,
 * else through pread into buffer_.
 */
#include "importer/message_file.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvl {

MessageFile::~MessageFile() {
  if (map_) ::munmap(map_, static_cast<std::size_t>(size_));
}

bool MessageFile::open(const std::string& path) {
  if (path.empty()) return false;
  fd_.reset(::open(path.c_str(), O_RDONLY | O_NOFOLLOW));
  struct stat st{};
  if (!fd_ || ::fstat(fd_.get(), &st) != 0) return false;
  size_ = st.st_size;
  if (size_ > 0) {
    void* p = ::mmap(nullptr, static_cast<std::size_t>(size_), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_.get(), 0);
    // A failed mapping does not fail the open: read() then takes the pread path.
    if (p != MAP_FAILED) map_ = static_cast<char*>(p);
  }
  return true;
}

std::string_view MessageFile::read(off_t offset, std::size_t length) {
  if (offset < 0 || offset >= size_) return {};
  length = static_cast<std::size_t>(std::min<off_t>(static_cast<off_t>(length), size_ - offset));
  if (map_) return {map_ + offset, length};
  // An unmapped view lies in buffer_, so it holds only until the next read.
  buffer_.resize(length);
  std::size_t done = 0;
  while (done < length) {
    ssize_t n = ::pread(fd_.get(), buffer_.data() + done, length - done, offset + static_cast<off_t>(done));
    // An error or early end leaves a shorter view, which callers must check by size.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return {buffer_.data(), done};
}

}  // namespace kvl
