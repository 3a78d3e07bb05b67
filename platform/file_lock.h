// Advisory locks, so two programs never change one board's files at once.
#pragma once

#include <string>

#include "file_handle.h"

namespace kvl {

// Holds an exclusive flock on `path` (created when missing) for its life.
// Taking it never waits: a lock held by another process fails at once.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock() { release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  FileLock(FileLock&& other) noexcept = default;

  // False when another process holds it or the file cannot be opened.
  bool tryAcquire(const std::string& path);
  void release();
  bool held() const { return fd_.valid(); }
  // After a failed tryAcquire: true when another process holds the lock,
  // false when the lock file could not be opened at all (a read-only or
  // missing directory), where the caller's own writes will fail anyway.
  bool busy() const { return busy_; }

 private:
  FdHandle fd_;
  bool busy_ = false;
};

}  // namespace kvl
