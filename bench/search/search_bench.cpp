// One search over a full board: 1305 messages and a 4 MB .MSG, the text
// only in the block that lies last in the file. The reading loop runs on
// the in-memory terminal; each `n` searches the whole board again (from the
// last message round to itself), timed from its key read to the next.
// grep -c -i -F of the same text over the same file runs in the same run,
// round for round, and the medians are compared.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_board.h"
#include "bench/bench_clock.h"
#include "platform/file_io.h"
#include "reader/message_list.h"
#include "reader/message_viewer.h"
#include "reader/reading_loop.h"
#include "reader/session.h"
#include "tests/support/temp_install.h"
#include "toolkit/memory_terminal.h"

extern char** environ;

namespace {

using kvl::bench::now;

constexpr std::string_view Needle = "Kvanttipuuro";
constexpr std::string_view Typed = "kVANTTIpuuro";
constexpr long TargetSize = 4L << 20;

// 1305 messages of about 3 200 bytes of text each; the needle only in a
// body line of the last one, written last.
std::vector<std::string> body(int message) {
  const int linesEach = static_cast<int>(TargetSize / kvl::MaxMessages / 72);
  std::vector<std::string> out;
  for (int l = 0; l < linesEach; ++l) {
    std::string line = (l % 5 == 0 ? "> " : "") + std::string("Rivi ") + std::to_string(l) +
                       " viestin teksti\x84, kvantti ja puuro erikseen, tavallinen rivi.";
    if (message == kvl::MaxMessages - 1 && l == linesEach / 2) line = "T\x84ss\x84 on se " + std::string(Needle) + ".";
    out.push_back(std::move(line));
  }
  return out;
}

// Notes the time of every key read.
class TimedTerminal : public kvl::MemoryTerminal {
 public:
  int readRawKey() override {
    if (!extendedPending_) reads.push_back(now());
    int value = MemoryTerminal::readRawKey();
    extendedPending_ = !extendedPending_ && value == 0;
    return value;
  }
  std::vector<double> reads;

 private:
  bool extendedPending_ = false;
};

// Wall time of one grep run; its count in `matches`.
double timeGrep(const std::string& file, long& matches) {
  int out[2];
  if (::pipe(out) != 0) std::exit(2);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string needle(Typed);
  char* argv[] = {const_cast<char*>("grep"), const_cast<char*>("-c"), const_cast<char*>("-i"),
                  const_cast<char*>("-F"), const_cast<char*>(needle.c_str()),
                  const_cast<char*>(file.c_str()), nullptr};
  const double start = now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "grep", &actions, nullptr, argv, environ) != 0) std::exit(2);
  ::close(out[1]);
  char buf[64] = {};
  const ssize_t n = ::read(out[0], buf, sizeof buf - 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double seconds = now() - start;
  ::close(out[0]);
  posix_spawn_file_actions_destroy(&actions);
  matches = n > 0 ? std::atol(buf) : -1;
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  TimedTerminal terminal;
  kvl::bench::FullBoardSession board("kvl-bench-search", terminal, body);
  kvl::ReaderSession* session = board.session.get();
  const kvl::MessageViewer& viewer = *board.viewer;
  // The first search finds the last message; each n after it goes round
  // the whole board back to it.
  terminal.pushKey('/');
  for (char c : Typed) terminal.pushKey(static_cast<unsigned char>(c));
  terminal.pushKey(kvl::Key::Enter);
  for (int i = 0; i < rounds; ++i) terminal.pushKey('n');
  terminal.pushKeys({kvl::Key::Esc, kvl::Key::Enter});
  const std::size_t firstN = 1 + Typed.size() + 1 + 1;  // reads before the first n: start, '/', text, Enter
  const kvl::ReadingLoopResult result = kvl::readingLoop(*session);
  const bool found =
      result == kvl::ReadingLoopResult::Ended && session->current == kvl::MaxMessages - 1 && viewer.foundLine >= 0;

  std::vector<double> search, grep;
  long matches = 0;
  for (int i = 0; i < rounds; ++i) {
    search.push_back(terminal.reads[firstN + static_cast<std::size_t>(i)] -
                     terminal.reads[firstN + static_cast<std::size_t>(i) - 1]);
    grep.push_back(timeGrep("DATA/BENCH.MSG", matches));
  }
  const double s = kvl::bench::median(search), g = kvl::bench::median(grep);
  std::printf(".MSG %ld bytes, %d messages, %d rounds\n", kvl::fileSize("DATA/BENCH.MSG"), kvl::MaxMessages, rounds);
  std::printf("search (key to screen): %.3f ms\n", s * 1e3);
  std::printf("grep -c -i -F:          %.3f ms (%ld matching line)\n", g * 1e3, matches);
  std::printf("ratio: %.2f (goal: at most 2)\n", s / g);
  if (!found) std::printf("the search did not find the last message\n");
  return found && matches == 1 && s <= 2 * g ? 0 : 1;
}
