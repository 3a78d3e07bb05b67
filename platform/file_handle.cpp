/*
 * Closes descriptors and streams for their owners, and passes a descriptor on to a stream.
 */
#include "file_handle.h"

#include <unistd.h>

namespace kvl {

void FdHandle::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

bool FdHandle::close() {
  if (fd_ < 0) return false;
  return ::close(release()) == 0;
}

FileHandle FileHandle::adopt(FdHandle fd, const char* mode) {
  if (!fd) return {};
  FileHandle file(::fdopen(fd.get(), mode));
  // The stream now closes the descriptor, so `fd` must let go; without a stream, `fd` still closes
  // it.
  if (file) fd.release();
  return file;
}

void FileHandle::reset(std::FILE* file) {
  if (file_) std::fclose(file_);
  file_ = file;
}

bool FileHandle::close() {
  if (!file_) return false;
  const bool flushed = std::fflush(file_) == 0;
  const bool closed = std::fclose(release()) == 0;
  return flushed && closed;
}

}  // namespace kvl
