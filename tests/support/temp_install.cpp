/*
 * Throw-away directories and child processes for tests. The directory helpers create, list,
 * snapshot, restore and delete trees, and a TempInstall fills such a directory with copies of
 * built programs. Its run() goes through runProcess, which forks, hands the child to execInChild,
 * and pumps both pipes in the parent until the output ends or the time is up. Directory arguments
 * must end in '/' wherever a file name is put straight after them.
 */
#include "temp_install.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/file_io.h"

extern char** environ;

namespace kvl::test {

std::string binDir() { return KVL_BIN_DIR "/"; }

// An empty TMPDIR counts as unset. With neither a TMPDIR nor a prefix given, the template is
// "/tmp/kvl-XXXXXX"; mkdtemp overwrites the X's in place, so it needs a writable, terminated
// buffer rather than the string's c_str().
std::string makeTempDir(std::string_view prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/" + std::string(prefix) + "-XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  return std::string(buf.data()) + "/";
}

namespace {
// ::remove deletes files and empty directories alike, so one callback serves every entry of the
// walk.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }
}  // namespace

void removeTree(const std::string& dir) {
  // FTW_DEPTH hands over a directory after its contents, when it is empty and can be removed.
  // FTW_PHYS keeps the walk from following symbolic links, so a link goes but its target outside
  // the tree stays.
  if (!dir.empty()) ::nftw(dir.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

CurrentInstallDir::CurrentInstallDir(std::string_view prefix) : dir_(makeTempDir(prefix)) {
  char buf[4096];
  oldDir_ = ::getcwd(buf, sizeof buf) ? buf : "/";
  // The order matters: the two mkdir paths are relative, so they must run only once chdir has
  // succeeded, or they would land in the earlier directory.
  entered_ = ::chdir(dir_.c_str()) == 0 && ::mkdir("DATA", 0755) == 0 && ::mkdir("REPLY", 0755) == 0;
}

bool CurrentInstallDir::leave() {
  if (left_) return true;
  // Set before the work, so the destructor's call after an explicit leave() does not change
  // directory or delete a second time.
  left_ = true;
  const bool back = ::chdir(oldDir_.c_str()) == 0;
  // The process must be out of the tree before it is deleted. When neither the earlier directory
  // nor "/" can be entered, the test program stops rather than go on in a deleted directory.
  if (!back && ::chdir("/") != 0) std::abort();
  removeTree(dir_);
  return back;
}

std::string readFile(const std::string& path) {
  std::string data;
  kvl::readWholeFile(path, data);
  return data;
}

void writeFile(const std::string& path, std::string_view bytes) {
  if (!kvl::writeWholeFile(path, bytes)) throw std::runtime_error("cannot write " + path);
}

std::string crlfLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// A directory that cannot be opened gives an empty list, the same as an empty one.
std::vector<std::string> entryNames(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
    ::closedir(d);
  }
  return out;
}

std::vector<std::string> visibleNames(const std::string& dir) {
  std::vector<std::string> out;
  for (std::string& n : entryNames(dir))
    if (n[0] != '.') out.push_back(std::move(n));
  // readdir promises no order, so sorting is what lets a test compare the list with a fixed one.
  std::sort(out.begin(), out.end());
  return out;
}

int hiddenCount(const std::string& dir) {
  const std::vector<std::string> all = entryNames(dir);
  return static_cast<int>(std::count_if(all.begin(), all.end(), [](const std::string& n) { return n[0] == '.'; }));
}

Files visibleFiles(const std::string& dir) {
  Files out;
  for (const std::string& n : visibleNames(dir)) out[n] = readFile(dir + n);
  return out;
}

int restoreFiles(const std::string& dir, const Files& files) {
  int hidden = 0;
  // The names are all collected before the first unlink, so the directory is not changed while it
  // is being read.
  for (const std::string& n : entryNames(dir)) {
    hidden += n[0] == '.';
    ::unlink((dir + n).c_str());
  }
  for (const auto& [n, bytes] : files) writeFile(dir + n, bytes);
  return hidden;
}

void execInChild(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& env) {
  if (::chdir(cwd.c_str()) != 0) _exit(126);
  ::setenv("LC_ALL", "C", 1);
  // Applied after LC_ALL=C, so an entry here can override it, as TmuxSession does with C.UTF-8.
  // putenv keeps the pointer instead of copying, which works because `env` outlives this
  // function's path to execv.
  for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execv(args[0], args.data());
  // Reached only when execv fails. _exit skips the exit handlers and stdio flushing that the
  // forked copy of the test program would otherwise repeat.
  _exit(127);
}

ProcessResult runProcess(const std::vector<std::string>& argv, std::string_view input, const std::string& cwd,
                         const std::vector<std::string>& env, int timeoutSeconds,
                         const SignalWhenShown* signalWhenShown) {
  // Returned unchanged, with status -1, when a pipe or the fork fails.
  ProcessResult result;
  int in[2], out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) return result;
  pid_t pid = ::fork();
  if (pid < 0) return result;
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::close(in[0]);
    ::close(in[1]);
    ::close(out[0]);
    ::close(out[1]);
    execInChild(argv, cwd, env);
  }
  ::close(in[0]);
  ::close(out[1]);
  // Feed the input and drain the output together so neither side blocks.
  std::size_t written = 0;
  const bool keepInputOpen = signalWhenShown != nullptr;
  bool feeding = !input.empty();
  // POLLOUT promises only some room in the pipe. A blocking write of a large input could stall
  // here while the child is itself stalled on a full output pipe; non-blocking, it writes what
  // fits and goes back to draining.
  if (feeding) ::fcntl(in[1], F_SETFL, O_NONBLOCK);
  if (!feeding && !keepInputOpen) {
    ::close(in[1]);
    in[1] = -1;
  }
  bool signalled = false;
  // A child may exit without reading its input. With SIGPIPE ignored the write then fails with an
  // error instead of killing the test program; the setting is process-wide and stays after the
  // call.
  std::signal(SIGPIPE, SIG_IGN);
  timespec start{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  char buf[4096];
  for (;;) {
    pollfd fds[2] = {{out[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
    // The 200 ms limit wakes the loop even when the child is silent, so the deadline below is
    // still checked. Once feeding is over, only the output is polled.
    int n = ::poll(fds, feeding ? 2 : 1, 200);
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Only whole seconds are compared, so a limit of 60 strikes when the seconds counter has moved
    // by 61, that is 60 to 61 seconds after the start plus the poll's delay.
    if (now.tv_sec - start.tv_sec > timeoutSeconds) {
      ::kill(pid, SIGKILL);
      result.timedOut = true;
      break;
    }
    if (n <= 0) continue;
    if (feeding && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t w = ::write(in[1], input.data() + written, input.size() - written);
      if (w > 0) written += static_cast<std::size_t>(w);
      if (w < 0 || written == input.size()) {
        feeding = false;
        if (!keepInputOpen) {
          ::close(in[1]);
          in[1] = -1;
        }
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t r = ::read(out[0], buf, sizeof buf);
      // The loop ends with the output, not with the child's exit: read gives 0 only when every
      // holder of the pipe's write end has closed it, processes started by the child included.
      if (r <= 0) break;
      result.out.append(buf, static_cast<std::size_t>(r));
      // The whole output so far is searched, not just the last block, so a text split over two
      // reads is still found.
      if (signalWhenShown && !signalled && result.out.find(signalWhenShown->shown) != std::string::npos)
        signalled = ::kill(pid, signalWhenShown->signal) == 0;
    }
  }
  if (in[1] >= 0) ::close(in[1]);
  ::close(out[0]);
  int ws = 0;
  ::waitpid(pid, &ws, 0);
  // SIGKILL is 9, so a child killed at the deadline normally reports 128 + 9 = 137 along with
  // timedOut.
  if (WIFEXITED(ws)) result.status = WEXITSTATUS(ws);
  else if (WIFSIGNALED(ws)) result.status = 128 + WTERMSIG(ws);
  return result;
}

TempInstall::TempInstall(const std::vector<std::string>& programs) : dir_(makeTempDir("kvl-install")) {
  for (const char* sub : {"DATA", "REPLY"}) ::mkdir((dir_ + sub).c_str(), 0755);
  for (const auto& p : programs) installProgram(p);
}

namespace {
// Ends every process still running a program of the installation. One left
// by a terminal that was closed under it can hang for good: under the leak
// checker, the terminal's hang-up sends SIGCONT after SIGHUP, and a SIGCONT
// that meets the checker's stop of the exiting program cancels the stop its
// tracer then waits for, while the program spins waiting for the tracer.
void killProgramsOf(const std::string& dir) {
  DIR* proc = ::opendir("/proc");
  if (!proc) return;
  while (const dirent* e = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    // Only names that are numbers throughout are processes: "self" parses as 0 and is skipped. The
    // test program itself is left out as well.
    if (pid <= 0 || *end != '\0' || pid == ::getpid()) continue;
    char exe[4096];
    const ssize_t n = ::readlink(("/proc/" + std::string(e->d_name) + "/exe").c_str(), exe, sizeof exe - 1);
    // readlink adds no terminator, hence the explicit length. `dir` ends in '/', so a sibling
    // directory whose name merely begins the same does not match.
    if (n > 0 && std::string_view(exe, static_cast<std::size_t>(n)).starts_with(dir)) ::kill(static_cast<pid_t>(pid), SIGKILL);
  }
  ::closedir(proc);
}
}  // namespace

TempInstall::~TempInstall() {
  // Processes go first, so that none is still writing into the tree while it is deleted.
  killProgramsOf(dir_);
  removeTree(dir_);
}

void TempInstall::installProgram(const std::string& name) {
  std::string data;
  if (!kvl::readWholeFile(binDir() + name, data)) throw std::runtime_error("no program " + name);
  writeFile(dir_ + name, data);
  ::chmod((dir_ + name).c_str(), 0755);
}

std::vector<std::string> TempInstall::defaultIniLines() const {
  // Safe to repeat: mkdir on an existing directory fails and the result is ignored.
  for (const char* sub : {"PAKETIT", "VASTAUS", "TALLENNA", "TMP"}) ::mkdir((dir_ + sub).c_str(), 0755);
  return {"KUVELO",
          "1.00",
          dir_ + "PAKETIT/",
          dir_ + "VASTAUS/",
          dir_,
          "vi",
          dir_ + "TALLENNA/",
          dir_ + "TMP/",
          "Kyll\x84",
          "Testiasennus",
          "Rivi 11"};
}

void TempInstall::writeIni(const std::vector<std::string>& lines) { writeFile(dir_ + "KUVELO.INI", crlfLines(lines)); }

ProcessResult TempInstall::run(const std::string& program, const std::vector<std::string>& args,
                               std::string_view input, const std::vector<std::string>& env) const {
  std::vector<std::string> argv{dir_ + program};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProcess(argv, input, "/", env);
}

}  // namespace kvl::test
