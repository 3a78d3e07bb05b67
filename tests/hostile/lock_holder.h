// A process holding a board lock, for the tests of two programs at once.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/file_handle.h"
#include "platform/file_lock.h"

namespace kvl::test {

// A process that holds a lock until it is told to let go.
class LockHolder {
 public:
  explicit LockHolder(const std::string& path) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    FdHandle readyIn(fds[0]), readyOut(fds[1]);
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    FdHandle releaseIn(fds[0]);
    release_.reset(fds[1]);
    pid_ = ::fork();
    if (pid_ == 0) {
      readyIn.reset();
      release_.reset();
      FileLock lock;
      char ok = lock.tryAcquire(path) ? 'y' : 'n';
      if (::write(readyOut.get(), &ok, 1) != 1) _exit(2);
      char c;
      while (::read(releaseIn.get(), &c, 1) < 0 && errno == EINTR) {
      }
      _exit(0);
    }
    readyOut.reset();
    releaseIn.reset();
    char ok = 'n';
    held_ = ::read(readyIn.get(), &ok, 1) == 1 && ok == 'y';
  }
  ~LockHolder() { letGo(); }
  bool held() const { return held_; }
  void letGo() {
    if (pid_ <= 0) return;
    release_.reset();
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  FdHandle release_;
  bool held_ = false;
};

}  // namespace kvl::test
