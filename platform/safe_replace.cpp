#include "safe_replace.h"

#include <cerrno>
#include <dirent.h>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "file_handle.h"
#include "file_io.h"

namespace kvl {

namespace {
std::string tempTemplate(const std::string& target) {
  auto slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  return dir + ".kvl-" + name + "-XXXXXX";
}

mode_t modeFor(const std::string& target) {
  struct stat st{};
  if (::stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}
}  // namespace

bool StagedFile::write(std::string_view data) {
  discard();
  committed_ = false;
  std::string name = tempTemplate(target_);
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back('\0');
  FdHandle fd(::mkstemp(buf.data()));
  if (!fd) return false;
  name.assign(buf.data());
  bool ok = ::fchmod(fd.get(), modeFor(target_)) == 0 && writeAll(fd.get(), data);
  ok = fd.close() && ok;
  if (!ok) {
    ::unlink(name.c_str());
    return false;
  }
  temp_ = name;
  return true;
}

bool StagedFile::commit() {
  if (temp_.empty()) return false;
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
    discard();
    return false;
  }
  temp_.clear();
  committed_ = true;
  return true;
}

void StagedFile::discard() {
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

namespace {
std::string directoryOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}
std::string baseName(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
bool plainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}
}  // namespace

bool commitTogether(const std::string& journal, std::initializer_list<StagedFile*> files) {
  std::string record;
  const std::string dir = directoryOf(journal);
  for (StagedFile* f : files) {
    if (!f->staged() || directoryOf(f->target()) != dir) return false;
    record += baseName(f->temporary()) + "\t" + baseName(f->target()) + "\n";
  }
  if (!replaceFile(journal, record)) return false;
  // The first rename that fails ends the change; the rest stay old.
  bool ok = true;
  for (StagedFile* f : files) {
    if (ok) ok = f->commit();
    if (!ok) f->discard();
  }
  ::unlink(journal.c_str());
  return ok;
}

void finishReplacement(const std::string& journal) {
  std::string record;
  {
    FileHandle in(std::fopen(journal.c_str(), "rb"));
    if (!in) return;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in.get())) > 0 && record.size() < (1 << 16)) record.append(buf, n);
  }
  const std::string dir = directoryOf(journal);
  std::vector<std::pair<std::string, std::string>> moves;
  std::size_t start = 0;
  while (start < record.size()) {
    std::size_t end = record.find('\n', start);
    if (end == std::string::npos) end = record.size();
    std::string line = record.substr(start, end - start);
    start = end + 1;
    std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string temp = line.substr(0, tab), target = line.substr(tab + 1);
    // Only the hidden temporaries this program makes, beside the journal.
    if (!plainName(temp) || !plainName(target) || temp.rfind(".kvl-", 0) != 0 || target.rfind(".", 0) == 0) {
      moves.clear();
      break;
    }
    moves.emplace_back(dir + temp, dir + target);
  }
  for (const auto& [temp, target] : moves) {
    struct stat st{};
    // A temporary that is gone was renamed before the stop.
    if (::lstat(temp.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::rename(temp.c_str(), target.c_str());
  }
  ::unlink(journal.c_str());
}

void removeStagedLeftovers(const std::string& target) {
  const std::string dir = directoryOf(target);
  const std::string prefix = ".kvl-" + baseName(target) + "-";
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
  }
  ::closedir(d);
  for (const std::string& name : names) ::unlink((dir + name).c_str());
}

bool replaceFile(const std::string& path, std::string_view data) {
  StagedFile file(path);
  return file.write(data) && file.commit();
}

}  // namespace kvl
