#include "file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <utility>

namespace kvl {

bool FileLock::tryAcquire(const std::string& path) {
  release();
  busy_ = false;
  FdHandle fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
  // In a directory that cannot be written an existing lock file still
  // locks: flock needs no write access.
  if (!fd && (errno == EACCES || errno == EROFS || errno == EPERM))
    fd.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return false;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    busy_ = errno == EWOULDBLOCK;
    return false;
  }
  fd_ = std::move(fd);
  return true;
}

void FileLock::release() {
  if (fd_) ::flock(fd_.get(), LOCK_UN);
  fd_.reset();
}

}  // namespace kvl
