#include "packer/work_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "packer/reply_packet.h"
#include "platform/console.h"
#include "platform/cp437.h"

namespace kvl {

using namespace literals;

bool prepareWorkDir(const std::string& path) {
  // An existing one is taken only after the checks below.
  ::mkdir(path.c_str(), 0700);
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    console::print("\r\n Virhe! Työhakemistoa %s ei voi käyttää: se puuttuu, on linkki tai ei ole "
                   "käyttäjän oma hakemisto.\r\n Vastauspaketteja ei tehty.\r\n"_cp.c_str(),
                   printableText(path).c_str());
    return false;
  }
  // Others must not put files into a packet while it is being made.
  if ((st.st_mode & 07777) != 0700) ::chmod(path.c_str(), 0700);
  emptyWorkDir(path);
  return true;
}

void emptyWorkDir(const std::string& path) {
  DIR* d = ::opendir(path.c_str());
  if (!d) return;
  const int fd = ::dirfd(d);
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st{};
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) continue;
    ::unlinkat(fd, name.c_str(), 0);
  }
  ::closedir(d);
}

void removeWorkDir(const std::string& path) {
  emptyWorkDir(path);
  ::rmdir(path.c_str());
}

}  // namespace kvl
