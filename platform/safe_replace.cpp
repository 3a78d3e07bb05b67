#include "safe_replace.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <cstdio>
#include <fcntl.h>
#include <functional>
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
  return write([data](const PieceWriter& put) { return put(data); });
}

bool StagedFile::write(const std::function<bool(const PieceWriter&)>& produce) {
  discard();
  committed_ = false;
  std::string name = tempTemplate(target_);
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back('\0');
  FdHandle fd(::mkstemp(buf.data()));
  if (!fd) return false;
  name.assign(buf.data());
  const int out = fd.get();
  bool ok = ::fchmod(out, modeFor(target_)) == 0 && produce([out](std::string_view piece) { return writeAll(out, piece); });
  ok = fd.close() && ok;
  if (!ok) {
    ::unlink(name.c_str());
    return false;
  }
  temp_ = name;
  return true;
}

namespace {
RenameFault renameFault = nullptr;

// The stop hook (see renameFile): the step to stop at, 0 when unarmed.
long stopStep = 0;
long stepsTaken = 0;

// Takes the variable when it is there: read once, then removed, so that
// only this process stops and the programs it starts run whole.
bool armStopHook() {
  const char* value = std::getenv(StopStepVariable);
  if (!value) return false;
  char* end = nullptr;
  const long n = std::strtol(value, &end, 10);
  const bool valid = end != value && *end == '\0' && n >= 1;
  ::unsetenv(StopStepVariable);
  if (valid) stopStep = n;
  return valid;
}

// At the start, before any program is started from here.
[[maybe_unused]] const bool armedAtStart = armStopHook();

// Counts one step; SIGKILL when it is the one named.
void stepTaken() {
  // Also set later by a test in a forked copy of itself.
  if (stopStep == 0 && !armStopHook()) return;
  if (++stepsTaken == stopStep) ::kill(::getpid(), SIGKILL);
}
}  // namespace

bool renameFile(const std::string& from, const std::string& to) {
  stepTaken();
  if (renameFault && renameFault(from, to)) {
    errno = EIO;
    return false;
  }
  const bool ok = std::rename(from.c_str(), to.c_str()) == 0;
  stepTaken();
  return ok;
}

void setRenameFault(RenameFault fault) { renameFault = fault; }

bool StagedFile::tryCommit() {
  if (temp_.empty() || !renameFile(temp_, target_)) return false;
  temp_.clear();
  committed_ = true;
  return true;
}

bool StagedFile::commit() {
  if (tryCommit()) return true;
  discard();
  return false;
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

namespace {
// In a journal line, the old file's copy: a hidden name, Absent when the
// target did not exist (undoing removes it), or no field when there is
// no copy (the file is not undone).
constexpr const char* Absent = "+";

struct Move {
  std::string temp, target, backup;  // full paths; backup may be Absent or empty
};

bool isRegular(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Puts back the old files of the targets already replaced (their temporary
// gone); false when one cannot be put back.
bool undo(const std::vector<Move>& moves) {
  bool ok = true;
  for (const Move& m : moves) {
    if (m.backup.empty() || isRegular(m.temp)) continue;
    if (m.backup == Absent) {
      if (::unlink(m.target.c_str()) != 0 && errno != ENOENT) ok = false;
    } else if (isRegular(m.backup)) {
      if (!renameFile(m.backup, m.target)) ok = false;
    }
  }
  return ok;
}

void removeCopies(const std::vector<Move>& moves) {
  for (const Move& m : moves) {
    if (!m.backup.empty() && m.backup != Absent) ::unlink(m.backup.c_str());
  }
}
}  // namespace

bool commitTogether(const std::string& journal, std::initializer_list<StagedFile*> group,
                    std::initializer_list<StagedFile*> afterwards) {
  const std::string dir = directoryOf(journal);
  for (std::initializer_list<StagedFile*> list : {group, afterwards}) {
    for (StagedFile* f : list)
      if (!f->staged() || directoryOf(f->target()) != dir) return false;
  }
  // The old files stay reachable under a second name until the group is in.
  std::vector<Move> moves;
  std::string record;
  for (StagedFile* f : group) {
    Move m{f->temporary(), f->target(), f->temporary() + "~"};
    ::unlink(m.backup.c_str());
    if (!isRegular(m.target))
      m.backup = Absent;
    else if (::link(m.target.c_str(), m.backup.c_str()) != 0)
      m.backup.clear();
    record += baseName(m.temp) + "\t" + baseName(m.target);
    if (!m.backup.empty()) record += "\t" + (m.backup == Absent ? std::string(Absent) : baseName(m.backup));
    record += "\n";
    moves.push_back(std::move(m));
  }
  for (StagedFile* f : afterwards) record += baseName(f->temporary()) + "\t" + baseName(f->target()) + "\n";
  if (!replaceFile(journal, record)) {
    removeCopies(moves);
    return false;
  }
  bool ok = true;
  for (StagedFile* f : group) {
    if (!f->tryCommit()) {
      ok = false;
      break;
    }
  }
  if (!ok) {
    if (!undo(moves)) {
      // The journal stays with its files: the next start finishes or undoes it.
      for (std::initializer_list<StagedFile*> list : {group, afterwards})
        for (StagedFile* f : list) f->leaveForJournal();
      return false;
    }
    for (StagedFile* f : group) f->discard();
    for (StagedFile* f : afterwards) f->discard();
    removeCopies(moves);
    ::unlink(journal.c_str());
    return false;
  }
  for (StagedFile* f : afterwards) f->commit();
  removeCopies(moves);
  ::unlink(journal.c_str());
  return true;
}

bool finishReplacement(const std::string& journal) {
  std::string record;
  {
    FileHandle in(std::fopen(journal.c_str(), "rb"));
    if (!in) return true;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in.get())) > 0 && record.size() < (1 << 16)) record.append(buf, n);
  }
  const std::string dir = directoryOf(journal);
  std::vector<Move> moves;
  std::size_t start = 0;
  while (start < record.size()) {
    std::size_t end = record.find('\n', start);
    if (end == std::string::npos) end = record.size();
    std::string line = record.substr(start, end - start);
    start = end + 1;
    std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string temp = line.substr(0, tab), target = line.substr(tab + 1), backup;
    if (std::size_t second = target.find('\t'); second != std::string::npos) {
      backup = target.substr(second + 1);
      target.resize(second);
    }
    // Only the hidden temporaries this program makes, beside the journal.
    const bool backupOk = backup.empty() || backup == Absent || (plainName(backup) && backup.rfind(".kvl-", 0) == 0);
    if (!plainName(temp) || !plainName(target) || temp.rfind(".kvl-", 0) != 0 || target.rfind(".", 0) == 0 ||
        !backupOk) {
      moves.clear();
      break;
    }
    moves.push_back({dir + temp, dir + target, backup.empty() || backup == Absent ? backup : dir + backup});
  }
  bool ok = true;
  for (const Move& m : moves) {
    // A temporary that is gone was renamed before the stop.
    if (isRegular(m.temp) && !renameFile(m.temp, m.target)) {
      ok = false;
      break;
    }
  }
  if (!ok) {
    if (!undo(moves)) return false;
    for (const Move& m : moves) ::unlink(m.temp.c_str());
  }
  removeCopies(moves);
  ::unlink(journal.c_str());
  return true;
}

void removeStagedLeftovers(const std::string& dir, const std::function<bool(std::string_view)>& isTarget) {
  constexpr std::string_view Prefix = ".kvl-";
  constexpr std::size_t Suffix = 7;  // "-XXXXXX" of mkstemp
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (!name.starts_with(Prefix)) continue;
    // The temporaries and the old files' copies ("~") of a commit.
    std::string_view rest = name.substr(Prefix.size());
    if (rest.ends_with('~')) rest.remove_suffix(1);
    if (rest.size() <= Suffix || rest[rest.size() - Suffix] != '-') continue;
    if (isTarget(rest.substr(0, rest.size() - Suffix))) names.emplace_back(name);
  }
  ::closedir(d);
  for (const std::string& name : names) ::unlink((dir + name).c_str());
}

void removeStagedLeftovers(const std::string& target) {
  const std::string name = baseName(target);
  removeStagedLeftovers(directoryOf(target), [&](std::string_view t) { return t == name; });
}

bool replaceFile(const std::string& path, std::string_view data) {
  StagedFile file(path);
  return file.write(data) && file.commit();
}

}  // namespace kvl
