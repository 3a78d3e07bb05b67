// Owners of an open file: a stream or a descriptor is closed exactly once,
// by its owner, unless the owner hands it on.
#pragma once

#include <cstdio>

namespace kvl {

// An open descriptor, closed when the owner goes.
class FdHandle {
 public:
  FdHandle() = default;
  explicit FdHandle(int fd) : fd_(fd) {}
  ~FdHandle() { reset(); }
  FdHandle(const FdHandle&) = delete;
  FdHandle& operator=(const FdHandle&) = delete;
  FdHandle(FdHandle&& other) noexcept : fd_(other.release()) {}
  FdHandle& operator=(FdHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  explicit operator bool() const { return valid(); }
  // Gives the descriptor up without closing it.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the descriptor held (its failure unseen) and takes `fd`.
  void reset(int fd = -1);
  // Closes now; false when nothing was open or the close failed.
  bool close();

 private:
  int fd_ = -1;
};

// An open stream, closed when the owner goes.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(std::FILE* file) : file_(file) {}
  ~FileHandle() { reset(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  FileHandle(FileHandle&& other) noexcept : file_(other.release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }

  // A stream over `fd` (fdopen); when none can be made the descriptor is
  // closed and the handle is empty.
  static FileHandle adopt(FdHandle fd, const char* mode);

  std::FILE* get() const { return file_; }
  explicit operator bool() const { return file_ != nullptr; }
  std::FILE* release() {
    std::FILE* file = file_;
    file_ = nullptr;
    return file;
  }
  void reset(std::FILE* file = nullptr);
  // Flushes and closes now; false when nothing was open or either failed,
  // so a write that only failed on its way to the disk is still seen.
  bool close();

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace kvl
