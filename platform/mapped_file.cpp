/*
 * Gives a file's contents as one run of bytes, from a mapping or, when mmap fails, from a buffer
 * filled by pread. open() first drops what was held, so an object can be used again, and views
 * taken earlier end there. `size_` describes whichever of the two is in use.
 */
#include "platform/mapped_file.h"

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvl {

void MappedFile::close() {
  // munmap needs the length, so this comes before `size_` is cleared.
  if (map_) ::munmap(map_, static_cast<std::size_t>(size_));
  map_ = nullptr;
  size_ = 0;
  buffer_.clear();
  buffer_.shrink_to_fit();
  fd_.reset();
}

bool MappedFile::open(const std::string& path, bool populate, bool followLink) {
  close();
  if (path.empty()) return false;
  // O_NONBLOCK: a FIFO in the file's place must not block the open; it is then
  // refused as no ordinary file.
  fd_.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW)));
  struct stat st{};
  if (!fd_ || ::fstat(fd_.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    fd_.reset();
    return false;
  }
  size_ = st.st_size;
  // mmap refuses a length of zero; an empty file counts as open with neither mapping nor buffer.
  if (size_ == 0) return true;
  void* p = ::mmap(nullptr, static_cast<std::size_t>(size_), PROT_READ,
                   MAP_PRIVATE | (populate ? MAP_POPULATE : 0), fd_.get(), 0);
  if (p != MAP_FAILED) {
    map_ = static_cast<char*>(p);
    if (!populate) ::madvise(map_, static_cast<std::size_t>(size_), MADV_SEQUENTIAL);
    return true;
  }
  // Read in whole, in large pieces.
  buffer_.resize(static_cast<std::size_t>(size_));
  off_t done = 0;
  while (done < size_) {
    const ssize_t n = ::pread(fd_.get(), buffer_.data() + done, static_cast<std::size_t>(size_ - done), done);
    // An error or a file that has become shorter ends the loop early, and the whole open then
    // fails.
    if (n <= 0) break;
    done += n;
  }
  if (done < size_) {
    close();
    return false;
  }
  return true;
}

std::string_view MappedFile::read(off_t offset, std::size_t length) const {
  if (offset < 0 || offset >= size_) return {};
  length = static_cast<std::size_t>(std::min<off_t>(static_cast<off_t>(length), size_ - offset));
  return bytes().substr(static_cast<std::size_t>(offset), length);
}

void askForLargePages(void* data, std::size_t bytes) {
  // The start is rounded up and the end down to 2 MiB bounds: 5 MiB starting at address 1 MiB
  // gives the range from 2 to 6 MiB.
  constexpr std::uintptr_t Large = std::uintptr_t(2) << 20;
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + Large - 1) & ~(Large - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(Large - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace kvl
