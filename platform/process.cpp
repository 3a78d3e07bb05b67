#include "process.h"

#include <cerrno>
#include <cstdio>
#include <spawn.h>
#include <csignal>
#include <sys/wait.h>

#include "stop_request.h"

extern char** environ;

namespace kvl {

namespace {
RunResult spawnAndWait(const std::vector<std::string>& argv, bool passStop) {
  RunResult result;
  std::size_t length = 0;
  for (const auto& a : argv) length += a.size() + 1;
  if (argv.empty() || length > MaxCommandLine) {
    result.errorKind = E2BIG;
    return result;
  }
  // What this program has written comes before what the child writes.
  std::fflush(nullptr);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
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
      ::kill(pid, stopSignal());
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

RunResult runProgram(const std::vector<std::string>& argv) { return spawnAndWait(argv, false); }

RunResult runShellCommand(const std::string& command) {
  RunResult r = spawnAndWait({"/bin/sh", "-c", command}, true);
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
