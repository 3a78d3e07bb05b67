// The reading loop on the in-memory terminal over a board of a million
// messages (written once into the build tree by the board builder): the
// time from the start of the loop to its first screen, against cat of the
// board's index to /dev/null in the same run; then the keys of each phase
// (Right, Down, PgDn, +, Tab, F4 with Esc), timed, and under callgrind
// dumped at the phase boundaries for run.sh to count instructions per key.
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_board.h"
#include "bench/bench_clock.h"
#include "reader/reading_loop.h"
#include "toolkit/keys.h"
#include "toolkit/memory_terminal.h"

namespace {

using kvl::bench::now;

constexpr long Messages = 1000000;
constexpr long LongMessage = 2000;  // the message the Right keys end on
constexpr int LongLines = 600;
constexpr const char* Id = "BENCH";

struct Phase {
  const char* name;
  std::vector<kvl::KeyCode> keys;  // pressed `times` times
  int times;
};

std::vector<Phase> phases() {
  return {{"right", {kvl::Key::Right}, static_cast<int>(LongMessage)},
          {"down", {kvl::Key::Down}, LongLines - 19},
          {"pgdn", {kvl::Key::PgUp, kvl::Key::PgDn}, 100},
          {"plus", {kvl::Key::Plus}, 9},
          {"tab", {kvl::Key::Tab}, 200},
          {"f4", {kvl::Key::F4, kvl::Key::Esc}, 20}};
}

// Notes the time of every key read and, under callgrind, dumps the stats
// when a phase ends.
class TimedTerminal : public kvl::MemoryTerminal {
 public:
  std::vector<long> boundaries;  // key reads at which a phase ends
  std::vector<double> reads;
  int readKey() override {
    const long n = static_cast<long>(reads.size());
    if (n == 0) CALLGRIND_DUMP_STATS_AT("open");
    for (std::size_t p = 0; p < boundaries.size(); ++p)
      if (boundaries[p] == n) CALLGRIND_DUMP_STATS_AT("phase");
    reads.push_back(now());
    return MemoryTerminal::readKey();
  }
};

void body(long i, std::string& out) {
  const int lines = i == LongMessage ? LongLines : 5;
  for (int l = 0; l < lines; ++l)
    out += (l % 5 == 0 ? "> " : "") + std::string("Rivi ") + std::to_string(l) + " viestin " + std::to_string(i + 1) +
           " teksti\x84, tavallisen mittainen rivi.\r\n";
}

// One reading loop with `keys`, then Esc and the update dialog's first
// choice; the board is restored afterwards.
double openOnce(const std::string& dir, TimedTerminal& terminal, const std::vector<kvl::KeyCode>& keys) {
  kvl::bench::BoardSession board(dir, Id, terminal);
  for (kvl::KeyCode k : keys) terminal.pushKey(k);
  terminal.pushKeys({kvl::Key::Esc, kvl::Key::Enter});
  const double start = now();
  if (kvl::readingLoop(*board.session) != kvl::ReadingLoopResult::Ended || terminal.reads.empty()) std::exit(2);
  const double open = terminal.reads.front() - start;
  if (!kvl::bench::restoreBoard(dir, Id)) std::exit(2);
  return open;
}

}  // namespace

int main() {
  const std::string dir = kvl::bench::benchDataDir("reader");
  kvl::test::LargeBoard b;
  b.id = Id;
  b.name = "Mittauslauta";
  b.messages = Messages;
  b.areas = 10;
  b.personalEvery = 1000;
  b.bodyLines = 5;
  b.body = body;
  if (!kvl::bench::ensureBoard(dir, b, "reader 1000000 v1")) return 2;
  const std::string index = dir + "DATA/" + Id + ".IND";
  const bool phasesOnly = std::getenv("KVL_BENCH_PHASES_ONLY") != nullptr;

  int status = 0;
  if (!phasesOnly) {
    // The index in the page cache first; then each side by side, round for round.
    kvl::bench::timeCommand({"cat", index});
    std::vector<double> opens, cats;
    for (int r = 0; r < 5; ++r) {
      cats.push_back(kvl::bench::timeCommand({"cat", index}));
      TimedTerminal terminal;
      opens.push_back(openOnce(dir, terminal, {}));
    }
    const double open = kvl::bench::median(opens), cat = kvl::bench::median(cats);
    std::printf("open to the first screen: %.1f ms, cat of the index (%ld bytes): %.1f ms, ratio %.2f"
                " (targets: under 150 ms and 2.0)\n",
                open * 1e3, kvl::fileSize(index), cat * 1e3, open / cat);
    if (open > 0.150 || open > 2 * cat) status = 1;
  }

  TimedTerminal terminal;
  const std::vector<Phase> all = phases();
  std::vector<kvl::KeyCode> keys;
  for (const Phase& p : all) {
    for (int t = 0; t < p.times; ++t) keys.insert(keys.end(), p.keys.begin(), p.keys.end());
    terminal.boundaries.push_back(static_cast<long>(keys.size()));
  }
  openOnce(dir, terminal, keys);
  long at = 0;
  for (const Phase& phase : all) {
    const long n = static_cast<long>(phase.keys.size()) * phase.times;
    const double seconds = terminal.reads[static_cast<std::size_t>(at + n)] - terminal.reads[static_cast<std::size_t>(at)];
    std::printf("%-5s %5ld keys, %8.2f us per key\n", phase.name, n, seconds * 1e6 / static_cast<double>(n));
    at += n;
  }
  return status;
}
