#include "process.h"

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <spawn.h>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <sys/wait.h>

#include <utility>

#include "console.h"
#include "file_io.h"
#include "stop_request.h"

extern char** environ;

namespace kvl {

namespace {
// Every process started under `root`, found through the parents /proc
// names. The shell runs the user's command as a child of its own: a signal
// for the shell alone would end the shell and leave the editor running,
// unwaited for, on the terminal the reader takes back.
std::vector<pid_t> descendantsOf(pid_t root) {
  std::vector<std::pair<pid_t, pid_t>> parents;  // pid, its parent
  if (DIR* d = ::opendir("/proc")) {
    while (dirent* e = ::readdir(d)) {
      char* end = nullptr;
      const long pid = std::strtol(e->d_name, &end, 10);
      if (pid <= 0 || *end != '\0') continue;
      std::string stat;
      if (!readWholeFile(std::string("/proc/") + e->d_name + "/stat", stat)) continue;
      // The command name in parentheses may hold anything, even ") ".
      const std::size_t close = stat.rfind(')');
      char state = 0;
      long parent = 0;
      if (close != std::string::npos && std::sscanf(stat.c_str() + close + 1, " %c %ld", &state, &parent) == 2)
        parents.emplace_back(static_cast<pid_t>(pid), static_cast<pid_t>(parent));
    }
    ::closedir(d);
  }
  std::vector<pid_t> found{root};
  for (std::size_t i = 0; i < found.size(); ++i)
    for (const auto& [pid, parent] : parents)
      if (parent == found[i]) found.push_back(pid);
  found.erase(found.begin());
  return found;
}

// The stop reaches what the shell runs, as the terminal's Ctrl-C reaches a
// whole job; the shell itself then ends with it and is waited for. Only
// when it runs nothing yet is the shell signalled.
void passStopOn(pid_t shell, int sig) {
  const std::vector<pid_t> under = descendantsOf(shell);
  if (under.empty()) {
    ::kill(shell, sig);
    return;
  }
  for (pid_t pid : under) ::kill(pid, sig);
}

// Starts a program that is killed when this one ends, however it ends: an
// archiver left running after its caller was killed would go on writing
// into the work directory while the next run unpacks or packs there.
// Returns 0 or the errno that kept it from starting.
int spawnEndingWithUs(const std::vector<char*>& args, pid_t& pid) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return errno;
  // No handler of ours runs in the child before it has become the program.
  sigset_t all, old;
  ::sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, &old);
  const pid_t parent = ::getpid();
  pid = ::fork();
  if (pid == 0) {
    // The caller's files go at once, not at the exec: a lock of a caller
    // killed meanwhile must not live on in this copy of its descriptors.
    ::close(report[0]);
    const unsigned keep = static_cast<unsigned>(report[1]);
    if (keep > 3) ::close_range(3, keep - 1, 0);
    ::close_range(std::max(3U, keep + 1), ~0U, 0);
    int error = 0;
    // Dead already, the parent would never send the signal: stop here.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
      error = errno;
    } else if (::getppid() != parent) {
      error = ESRCH;
    } else {
      ::sigprocmask(SIG_SETMASK, &old, nullptr);
      ::execvp(args[0], args.data());
      error = errno;
    }
    // The pipe closes on a successful exec; otherwise it carries the errno.
    (void)!::write(report[1], &error, sizeof error);
    _exit(127);
  }
  const int forkError = pid < 0 ? errno : 0;
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    return forkError;
  }
  int error = 0;
  ssize_t n;
  do {
    n = ::read(report[0], &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  if (n != static_cast<ssize_t>(sizeof error)) return 0;
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  return error != 0 ? error : ENOEXEC;
}

// An archiver works for its caller alone and ends with it; the shell that
// runs the user's editor shares the terminal and is given the stop instead.
enum class Child { Archiver, UsersCommand };

RunResult spawnAndWait(const std::vector<std::string>& argv, Child kind) {
  const bool passStop = kind == Child::UsersCommand;
  RunResult result;
  std::size_t length = 0;
  for (const auto& a : argv) length += a.size() + 1;
  if (argv.empty() || length > MaxCommandLine) {
    result.errorKind = E2BIG;
    return result;
  }
  // What this program has written comes before what the child writes.
  std::fflush(nullptr);
  console::flush();
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = kind == Child::Archiver ? spawnEndingWithUs(args, pid)
                                   : ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (rc != 0) {
    result.errorKind = rc;
    return result;
  }
  int ws = 0;
  bool passed = false;
  for (;;) {
    // The child gets the stop once and is waited for; what it leaves is
    // taken as after any other end.
    if (passStop && !passed && stopSignal() != 0) {
      passStopOn(pid, stopSignal());
      passed = true;
    }
    if (::waitpid(pid, &ws, 0) >= 0) break;
    if (errno != EINTR) {
      result.errorKind = errno;
      return result;
    }
  }
  result.started = true;
  if (WIFEXITED(ws)) {
    result.status = WEXITSTATUS(ws);
  } else if (WIFSIGNALED(ws)) {
    result.status = 128 + WTERMSIG(ws);
  }
  return result;
}
}  // namespace

RunResult runProgram(const std::vector<std::string>& argv) { return spawnAndWait(argv, Child::Archiver); }

RunResult runShellCommand(const std::string& command) {
  RunResult r = spawnAndWait({"/bin/sh", "-c", command}, Child::UsersCommand);
  if (r.started && (r.status == 126 || r.status == 127)) {
    r.started = false;
    r.errorKind = ENOENT;
  }
  return r;
}

std::string shellQuote(std::string_view word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  out += '\'';
  return out;
}

}  // namespace kvl
