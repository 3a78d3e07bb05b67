/*
 * Gathers files matched by DOS patterns into memory and writes them out as one ZIP archive,
 * reporting on the console. packFiles splits each source into directory and pattern, reads the
 * matches with readMember, and drops the old archive and repeated names before buildZip compresses
 * the collection. The archive path is written only at the end, by replaceFile, so the earlier
 * returns leave an existing archive as it was.
 */
#include "archiver/pack.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <utility>

#include "archiver/zip_archive.h"
#include "platform/console.h"
#include "platform/locale_text.h"
#include "platform/cp437.h"
#include "platform/dir_search.h"
#include "platform/file_handle.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/safe_replace.h"

namespace kvl {

using namespace kvl::literals;

namespace {

// Reads a regular file without following a link put in its place.
bool readMember(const std::string& path, ZipMember& member, struct stat& st) {
  // O_NONBLOCK keeps the open from hanging on a pipe that has no writer; the S_ISREG test on the
  // opened descriptor then turns the pipe away.
  const FdHandle fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return false;
  bool ok = ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
  char buf[65536];
  while (ok) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    member.bytes.append(buf, static_cast<std::size_t>(n));
  }
  member.mtime = ok ? static_cast<long long>(st.st_mtime) : 0;
  return ok;
}

}  // namespace

PackStatus packFiles(const std::string& archive, const std::vector<std::string>& sources) {
  console::write("\r\n");
  if (archive.empty() || sources.empty()) {
    console::write("PKZIP: käyttö: PKZIP arkisto hakemisto/*.*\r\n"_cp);
    return PackStatus::Usage;
  }
  // The old archive itself is not packed into the new one.
  struct stat old{};
  bool haveOld = ::stat(archive.c_str(), &old) == 0;

  std::vector<ZipMember> members;
  std::set<std::string> names;
  for (const auto& source : sources) {
    std::string local = localPath(source);
    auto slash = local.rfind('/');
    std::string dir = slash == std::string::npos ? "." : local.substr(0, slash + 1);
    std::string pattern = slash == std::string::npos ? local : local.substr(slash + 1);
    if (!isDirectory(dir)) {
      console::print("PKZIP: hakemistoa %s ei ole\r\n", printableText(nameFromFileSystem(dir)).c_str());
      return PackStatus::NoSource;
    }
    for (const auto& name : findFiles(dir, pattern)) {
      std::string path = dir + (dir.back() == '/' ? "" : "/") + name;
      ZipMember m;
      m.name = name;
      struct stat st{};
      if (!readMember(path, m, st)) {
        console::print("PKZIP: tiedostoa %s ei voi lukea\r\n", printableText(nameFromFileSystem(path)).c_str());
        return PackStatus::NoSource;
      }
      // Device and inode identify the old archive even under another path or a hard link. The test
      // stands before names.insert, so the skipped archive does not claim its name.
      if (haveOld && st.st_dev == old.st_dev && st.st_ino == old.st_ino) continue;
      // The first source wins: with X.DAT in both A and B, A listed first, only A's copy goes in.
      // buildZip refuses repeated names, so letting one through would fail the whole archive.
      if (!names.insert(name).second) continue;
      members.push_back(std::move(m));
    }
  }
  if (members.empty()) {
    console::print("PKZIP: ei pakattavia tiedostoja\r\n");
    return PackStatus::NothingToDo;
  }
  std::string bytes;
  if (!buildZip(members, bytes) || !replaceFile(archive, bytes)) {
    console::print("PKZIP: arkistoa %s ei voi kirjoittaa\r\n", printableText(nameFromFileSystem(archive)).c_str());
    return PackStatus::CannotWrite;
  }
  // Listed once the archive stands, so that a failure is one line alone.
  console::print("PKZIP: %s\r\n", printableText(nameFromFileSystem(archive)).c_str());
  for (const auto& m : members) console::print("  Pakkaa: %s\r\n", printableText(nameFromFileSystem(m.name)).c_str());
  console::print("PKZIP: %zu tiedostoa pakattu\r\n", members.size());
  return PackStatus::Ok;
}

}  // namespace kvl
