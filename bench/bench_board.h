// The benchmarks' large boards, written by the tests' board builder into
// the build tree and kept there for later runs; and a reading session over
// one.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/bench_clock.h"
#include "platform/file_io.h"
#include "reader/message_list.h"
#include "reader/message_viewer.h"
#include "reader/session.h"
#include "tests/support/large_board.h"
#include "toolkit/screen.h"

extern char** environ;

namespace kvl::bench {

// The directory for a benchmark's files in the build tree: $KVL_BENCH_DATA
// (run.sh sets it to <build>/bench-data), else /tmp/kvl-bench-data.
inline std::string benchDataDir(const std::string& name) {
  const char* base = std::getenv("KVL_BENCH_DATA");
  std::string dir = std::string(base && *base ? base : "/tmp/kvl-bench-data") + "/" + name + "/";
  // Absolute: the sessions change the current directory.
  char cwd[4096];
  if (dir[0] != '/' && ::getcwd(cwd, sizeof cwd)) dir = std::string(cwd) + "/" + dir;
  std::system(("mkdir -p '" + dir + "DATA' '" + dir + "REPLY'").c_str());
  return dir;
}

inline bool copyFile(const std::string& from, const std::string& to) {
  return std::system(("cp '" + from + "' '" + to + "'").c_str()) == 0;
}

// Writes `board` into `dir` unless the board of the same `shape` is there
// already; keeps copies of its index and area file to restore after a run
// that changed them. False when it cannot be written.
inline bool ensureBoard(const std::string& dir, const test::LargeBoard& board, const std::string& shape) {
  const std::string base = dir + "DATA/" + board.id;
  std::string stamp;
  if (readWholeFile(base + ".SHAPE", stamp) && stamp == shape) return true;
  std::printf("writing the board %s (%s) ...\n", board.id.c_str(), shape.c_str());
  std::fflush(stdout);
  if (!test::writeLargeBoard(dir, board)) return false;
  return copyFile(base + ".IND", base + ".IND.ORIG") && copyFile(base + ".BBS", base + ".BBS.ORIG") &&
         writeWholeFile(base + ".SHAPE", shape);
}

// The board's index and area file as written.
inline bool restoreBoard(const std::string& dir, const std::string& id) {
  const std::string base = dir + "DATA/" + id;
  return copyFile(base + ".IND.ORIG", base + ".IND") && copyFile(base + ".BBS.ORIG", base + ".BBS");
}

// `dir` made current, and a session with its list and viewer on
// `terminal`, as the reading loop wants them.
class BoardSession {
 public:
  BoardSession(const std::string& dir, const std::string& id, Terminal& terminal) : screen(terminal) {
    if (::chdir(dir.c_str()) != 0) std::exit(2);
    session = std::make_unique<ReaderSession>(screen);
    list = std::make_unique<MessageList>(screen, *session);
    viewer = std::make_unique<MessageViewer>(screen);
    session->list = list.get();
    session->viewer = viewer.get();
    session->currentBbsId = id;
  }
  BoardSession(const BoardSession&) = delete;
  BoardSession& operator=(const BoardSession&) = delete;

  Screen screen;
  std::unique_ptr<ReaderSession> session;
  std::unique_ptr<MessageList> list;
  std::unique_ptr<MessageViewer> viewer;
};

// Runs `argv` (found on PATH) with standard output to `output` (a file
// name, /dev/null by default); the seconds it took, negative on failure.
inline double timeCommand(const std::vector<std::string>& argv, const std::string& output = "/dev/null") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const double start = now();
  pid_t pid = 0;
  const bool spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
  int status = 0;
  if (spawned) ::waitpid(pid, &status, 0);
  const double seconds = now() - start;
  posix_spawn_file_actions_destroy(&actions);
  return spawned && WIFEXITED(status) && WEXITSTATUS(status) <= 1 ? seconds : -1;
}

}  // namespace kvl::bench
