/*
 * Builds the names a transfer's files go by and moves them into place without overwriting. Both
 * movers try one name after another through renameNoReplace and read errno to choose between
 * another name, a copy and giving up. After a successful move the directory is flushed too, since
 * flushing a file does not by itself make its name last.
 */
#include "transfer/packet_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/packet_names.h"
#include "platform/file_handle.h"
#include "platform/file_io.h"

namespace kvl {

namespace {

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

void flushDirectory(const std::string& dir) {
  FdHandle fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.get());
}

// Renames without ever replacing `to`; EEXIST when it is there.
bool renameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // These two codes lead to the link fallback. Others, such as EEXIST and EXDEV, stay in errno for
  // the callers to act on.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: a hard link cannot replace either.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

// Another file system: copy, flush, then remove the original.
bool copyThenRemove(const std::string& from, const std::string& to) {
  std::string bytes;
  if (!readWholeFile(from, bytes)) return false;
  // O_EXCL makes a taken name fail with EEXIST, so the copy replaces nothing either.
  FdHandle out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!out) return false;
  // The original is removed only after write, flush and close have all succeeded; until then a
  // failed copy is deleted and `from` stays.
  if (!writeAll(out.get(), bytes) || ::fsync(out.get()) != 0 || !out.close()) {
    ::unlink(to.c_str());
    return false;
  }
  return ::unlink(from.c_str()) == 0;
}

}  // namespace

std::string partialPacketPath(const std::string& packetDir, const std::string& bbsId) {
  // The directory is joined as it stands, so it must end in a slash: "IN/" and "ABC" give
  // "IN/.ABC.QWK.osa".
  return packetDir + "." + bbsId + ".QWK.osa";
}

std::string rejectedBodyPath(const std::string& packetDir, const std::string& bbsId) {
  return packetDir + bbsId + ".virhe";
}

bool flushToDisk(int fd) { return ::fsync(fd) == 0; }

std::string placeFetchedPacket(const std::string& packetDir, const std::string& bbsId, const std::string& partial) {
  // A name can be taken between the look and the rename (a packet copied in
  // by hand): then the next one is tried.
  for (int attempt = 0; attempt <= WaitingPacketSlots; ++attempt) {
    const std::string name = freePacketName(packetDir, bbsId);
    if (name.empty()) {
      errno = EEXIST;
      return {};
    }
    if (renameNoReplace(partial, packetDir + name)) {
      flushDirectory(packetDir);
      return name;
    }
    // Only a name taken meanwhile is worth another look; other errors go back to the caller in
    // errno.
    if (errno != EEXIST) return {};
  }
  errno = EEXIST;
  return {};
}

std::string moveSentPacket(const std::string& rep, std::time_t when) {
  ::mkdir(SentPacketDir, 0755);
  std::tm t{};
  ::localtime_r(&when, &t);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &t);
  const std::size_t slash = rep.rfind('/');
  const std::string base = std::string(SentPacketDir) + (slash == std::string::npos ? rep : rep.substr(slash + 1)) +
                           "." + stamp;
  for (int n = 1; n < 100; ++n) {
    // The first try has no suffix, the next ends in "-2" and the last in "-99".
    const std::string target = n == 1 ? base : base + "-" + std::to_string(n);
    if (renameNoReplace(rep, target) || (errno == EXDEV && copyThenRemove(rep, target))) {
      flushDirectory(SentPacketDir);
      // The old name's removal is in another directory, which needs its own flush.
      flushDirectory(directoryOf(rep));
      return target;
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

}  // namespace kvl
