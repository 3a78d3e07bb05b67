// Running the archivers and the user's editor.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvl {

// The longest command line built; longer ones are refused as too long.
inline constexpr std::size_t MaxCommandLine = 4096;

struct RunResult {
  bool started = false;  // false: the program could not be started at all
  int errorKind = 0;     // errno when not started: E2BIG, ENOENT, ENOMEM, ...
  int status = 0;        // exit status when started; 128 + signal when killed
};

// Runs a program without a shell and waits for it. argv[0] is looked up
// through PATH unless it holds a '/'. A stop request lets it finish; when
// this program is killed outright, the program is killed with it.
RunResult runProgram(const std::vector<std::string>& argv);

// Runs `command` through /bin/sh -c, which `exec`s it, and waits for the
// command itself; status 126 and 127 (the shell could not run the command)
// are reported as not started, ENOENT, with the status kept. On a terminal
// the command runs in a process group of its own in the foreground, and the
// terminal comes back when it has ended. A stop request is passed on to
// its group, and it is waited for.
RunResult runShellCommand(const std::string& command);

// Single-quotes a word for the shell.
std::string shellQuote(std::string_view word);

}  // namespace kvl
