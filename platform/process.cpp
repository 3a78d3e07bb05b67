#include "process.h"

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
#include "locale_text.h"
#include "stop_request.h"

extern char** environ;

namespace kvl {

namespace {
// The user's command runs in a process group of its own, made the
// terminal's foreground group: the terminal's keys and its hang-up reach the
// editor, not the reader, and the shell `exec`s the command, so the process
// waited for is the editor itself. Outside a foreground job (no terminal,
// or started in the background) it stays in this program's group.
int foregroundTerminal() {
  if (::isatty(STDIN_FILENO) != 1) return -1;
  return ::tcgetpgrp(STDIN_FILENO) == ::getpgrp() ? STDIN_FILENO : -1;
}

// tcsetpgrp from a group that is not in the foreground sends SIGTTOU unless
// it is blocked.
void giveTerminalTo(int fd, pid_t group) {
  if (fd < 0) return;
  sigset_t ttou, old;
  ::sigemptyset(&ttou);
  ::sigaddset(&ttou, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &ttou, &old);
  ::tcsetpgrp(fd, group);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Starts the shell for the user's command in its own group; 0 or the errno.
int spawnUsersCommand(const std::vector<char*>& args, int terminal, pid_t& pid) {
  const char* locale = utf8LocaleForChildren();
  const char* all_ = std::getenv("LC_ALL");
  const bool overrideAll = all_ && *all_;
  sigset_t all, old;
  ::sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, &old);
  pid = ::fork();
  if (pid == 0) {
    // Both sides set the group and the foreground: whichever runs first.
    if (terminal >= 0) {
      ::setpgid(0, 0);
      ::tcsetpgrp(terminal, ::getpid());
    }
    // The handlers of this program are not the editor's.
    for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGWINCH, SIGTTOU, SIGTTIN, SIGTSTP, SIGPIPE})
      ::signal(sig, SIG_DFL);
    // The editor reads its file as UTF-8 when that is how it was written.
    if (locale) ::setenv(overrideAll ? "LC_ALL" : "LC_CTYPE", locale, 1);
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
    ::execv(args[0], args.data());
    _exit(127);
  }
  const int forkError = pid < 0 ? errno : 0;
  if (pid > 0 && terminal >= 0) {
    ::setpgid(pid, pid);
    giveTerminalTo(terminal, pid);
  }
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  return forkError;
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
    // Let go at once of what the caller holds open (its locks above all):
    // a caller killed now must not leave its locks held by this child.
    if (report[1] > 3) ::close_range(3, report[1] - 1, 0);
    ::close_range(report[1] + 1, ~0U, 0);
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

// An archiver works for its caller alone and ends with it; the user's
// editor has the terminal while it runs and is given the stop instead.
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
  const int terminal = passStop ? foregroundTerminal() : -1;
  int rc = kind == Child::Archiver ? spawnEndingWithUs(args, pid) : spawnUsersCommand(args, terminal, pid);
  if (rc != 0) {
    result.errorKind = rc;
    return result;
  }
  int ws = 0;
  bool passed = false;
  for (;;) {
    // The editor's group gets the stop once and is waited for; what it
    // leaves is taken as after any other end.
    if (passStop && !passed && stopSignal() != 0) {
      const pid_t target = terminal >= 0 ? -pid : pid;
      ::kill(target, stopSignal());
      ::kill(target, SIGCONT);
      passed = true;
    }
    if (::waitpid(pid, &ws, terminal >= 0 ? WUNTRACED : 0) >= 0) {
      // Stopped (Ctrl-Z in the editor): nothing here could bring it back,
      // so it goes on, with the terminal.
      if (WIFSTOPPED(ws)) {
        giveTerminalTo(terminal, pid);
        ::kill(-pid, SIGCONT);
        continue;
      }
      break;
    }
    if (errno != EINTR) {
      result.errorKind = errno;
      giveTerminalTo(terminal, ::getpgrp());
      return result;
    }
  }
  // The terminal back to this program, whatever became of the window.
  giveTerminalTo(terminal, ::getpgrp());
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

namespace {
// True when `command` begins with a variable assignment (NAME=value), which
// `exec` would take for the program's name.
bool beginsWithAssignment(std::string_view command) {
  const std::size_t start = command.find_first_not_of(" \t");
  if (start == std::string_view::npos) return false;
  std::size_t i = start;
  auto nameChar = [](char c, bool first) {
    return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (!first && c >= '0' && c <= '9');
  };
  while (i < command.size() && nameChar(command[i], i == start)) ++i;
  return i > start && i < command.size() && command[i] == '=';
}
}  // namespace

RunResult runShellCommand(const std::string& command) {
  // The shell reads the command's words and quoting, then becomes the
  // command; settings in front of it go through env, which becomes it too.
  const std::string exec = beginsWithAssignment(command) ? "exec env " : "exec ";
  RunResult r = spawnAndWait({"/bin/sh", "-c", exec + command}, Child::UsersCommand);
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
