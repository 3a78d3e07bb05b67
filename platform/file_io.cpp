/*
 * Reads, writes and examines files by path, giving each failure back as a result and printing
 * nothing. The two writers that take a path share writeAndClose, while writeAll works on a
 * descriptor that stays open for its caller.
 */
#include "file_io.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "file_handle.h"

namespace kvl {

namespace {
// A full count from fwrite may only mean that the bytes reached the stream's buffer, so the result
// of close() counts as well.
bool writeAndClose(FileHandle f, std::string_view data) {
  bool ok = std::fwrite(data.data(), 1, data.size(), f.get()) == data.size();
  return f.close() && ok;
}
}  // namespace

bool readWholeFile(const std::string& path, std::string& out) {
  FileHandle f(std::fopen(path.c_str(), "rb"));
  if (!f) return false;
  out.clear();
  char buf[1 << 16];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) out.append(buf, n);
  // fread gives 0 at the end and on an error alike; after an error `out` may hold the first part
  // of the file.
  return !std::ferror(f.get());
}

bool writeWholeFile(const std::string& path, std::string_view data) {
  FileHandle f(std::fopen(path.c_str(), "wb"));
  return f && writeAndClose(std::move(f), data);
}

bool appendToFile(const std::string& path, std::string_view data) {
  FileHandle f(std::fopen(path.c_str(), "ab"));
  return f && writeAndClose(std::move(f), data);
}

bool fileExists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

long fileSize(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<long>(st.st_size);
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool writeAll(int fd, std::string_view data) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    // An interrupted write took nothing, so `p` and `left` still hold.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace kvl
