#include "work_dir.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <thread>
#include <vector>

namespace kvl {

bool lockWorkDirectory(const std::string& path, FileLock& lock) {
  // A caller killed a moment ago may still be letting go (its archiver
  // child ends after it), so a held lock is waited for a little.
  for (int tries = 0;; ++tries) {
    if (lock.tryAcquire(path + ".LCK") || !lock.busy()) return true;
    if (tries == 20) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

WorkDirState prepareWorkDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) == 0) return WorkDirState::Ready;
  if (errno != EEXIST) return WorkDirState::Missing;
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    return WorkDirState::Refused;
  if ((st.st_mode & 07777) != 0700) ::chmod(path.c_str(), 0700);
  cleanWorkDirectory(path);
  return WorkDirState::Ready;
}

void cleanWorkDirectory(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  // Links and dot files go too; only subdirectories stay, as unlinking
  // refuses them. Names are taken relative to the open directory.
  const int fd = ::dirfd(dir);
  for (const std::string& name : names) ::unlinkat(fd, name.c_str(), 0);
  ::closedir(dir);
}

void removeWorkDirectory(const std::string& path) {
  cleanWorkDirectory(path);
  ::rmdir(path.c_str());
}

}  // namespace kvl
