// The reading loop on the in-memory terminal over a full board: Right
// through all 1305 messages, then Down through the last one, 600 lines
// long. Prints the time per key; under callgrind the stats are dumped at
// the phase boundaries (run.sh turns them into instructions per key).
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_board.h"
#include "bench/bench_clock.h"
#include "reader/message_list.h"
#include "reader/message_viewer.h"
#include "reader/reading_loop.h"
#include "reader/session.h"
#include "tests/support/temp_install.h"
#include "toolkit/memory_terminal.h"

namespace {

using kvl::bench::now;

constexpr int RightKeys = kvl::MaxMessages - 1;
constexpr int LastLines = 600;
constexpr int DownKeys = LastLines - 19;

// 20 lines of about 60 characters each, the last message 600 lines.
std::vector<std::string> body(int message) {
  const int lines = message == kvl::MaxMessages - 1 ? LastLines : 20;
  std::vector<std::string> out;
  for (int l = 0; l < lines; ++l)
    out.push_back((l % 5 == 0 ? "> " : "") + std::string("Rivi ") + std::to_string(l) +
                  " viestin tekstiä, joka on tavallisen mittainen rivi.");
  return out;
}

// Notes when each key is read; the phases are the keys between.
class TimedTerminal : public kvl::MemoryTerminal {
 public:
  // KVL_BENCH_WHOLE=1 leaves the callgrind stats whole, for a profile.
  bool phases = std::getenv("KVL_BENCH_WHOLE") == nullptr;
  int readRawKey() override {
    if (!extendedPending_ && !phases) {
      ++keys_;
    } else if (!extendedPending_) {
      if (keys_ == 0) {
        CALLGRIND_ZERO_STATS;
        start_ = now();
      } else if (keys_ == RightKeys) {
        CALLGRIND_DUMP_STATS_AT("right");
        rightEnd_ = now();
      } else if (keys_ == RightKeys + DownKeys) {
        CALLGRIND_DUMP_STATS_AT("down");
        downEnd_ = now();
      }
      ++keys_;
    }
    int value = MemoryTerminal::readRawKey();
    extendedPending_ = !extendedPending_ && value == 0;
    return value;
  }
  double start_ = 0, rightEnd_ = 0, downEnd_ = 0;

 private:
  int keys_ = 0;
  bool extendedPending_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  // With a directory: only write the board into its DATA/ (for run.sh's
  // terminal measurement).
  if (argc == 2) {
    kvl::bench::writeFullBoard(std::string(argv[1]) + "/", body);
    return 0;
  }
  TimedTerminal terminal;
  kvl::bench::FullBoardSession board("kvl-bench-reader", terminal, body);
  kvl::ReaderSession* session = board.session.get();
  const kvl::MessageViewer& viewer = *board.viewer;
  for (int i = 0; i < RightKeys; ++i) terminal.pushKey(kvl::Key::Right);
  for (int i = 0; i < DownKeys; ++i) terminal.pushKey(kvl::Key::Down);
  terminal.pushKeys({kvl::Key::Esc, kvl::Key::Enter});
  const kvl::ReadingLoopResult result = kvl::readingLoop(*session);

  const bool ok = result == kvl::ReadingLoopResult::Ended && viewer.topRow == DownKeys && session->current == RightKeys;
  std::printf("Right: %d keys, %.2f us per key\n", RightKeys,
              (terminal.rightEnd_ - terminal.start_) * 1e6 / RightKeys);
  std::printf("Down:  %d keys, %.2f us per key\n", DownKeys,
              (terminal.downEnd_ - terminal.rightEnd_) * 1e6 / DownKeys);
  if (!ok) std::printf("the session did not end where it should (topRow %d, current %d)\n", viewer.topRow,
                       session->current);
  return ok ? 0 : 1;
}
