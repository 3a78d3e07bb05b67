// The search over a board whose .MSG is 1 GiB (500 000 messages, written
// once into the build tree by the board builder), for two words that are
// not there, so that each search is one full pass: one beginning with a
// rare letter, one whose first two letters begin many words of the text.
// The reading loop runs on the in-memory terminal; each search is timed
// from its key read to the next, and LC_ALL=C grep -c -i -F of the same
// word over the same file runs in the same run, round for round.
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

constexpr long Messages = 500000;
constexpr const char* Id = "BENCH";
constexpr double Target = 1.0;
const std::vector<std::string> Words = {"kVANTTIpuuro", "TAvallisuuspuuro"};

// About 2 100 bytes of body each: 1 GiB in all.
void body(long i, std::string& out) {
  for (int l = 0; l < 29; ++l) {
    out += (l % 5 == 0 ? "> " : "") + std::string("Rivi ") + std::to_string(l) +
           " viestin teksti\x84 tavallinen, kvantti ja puuro erikseen " + std::to_string(i) + ".\r\n";
  }
}

class TimedTerminal : public kvl::MemoryTerminal {
 public:
  int readKey() override {
    reads.push_back(now());
    return MemoryTerminal::readKey();
  }
  std::vector<double> reads;
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string dir = kvl::bench::benchDataDir("search");
  kvl::test::LargeBoard b;
  b.id = Id;
  b.name = "Hakulauta";
  b.messages = Messages;
  b.areas = 10;
  b.body = body;
  b.bodyLines = 29;
  if (!kvl::bench::ensureBoard(dir, b, "search 500000 v1")) return 2;
  const std::string text = dir + "DATA/" + Id + ".MSG";
  // The text in the page cache first.
  kvl::bench::timeCommand({"cat", text});

  TimedTerminal terminal;
  // Each word: `/`, its letters, Enter, then n for the other rounds.
  std::vector<std::size_t> searchReads;
  std::size_t at = 1;  // the loop's first read
  for (const std::string& word : Words) {
    terminal.pushKey('/');
    for (char c : word) terminal.pushKey(static_cast<unsigned char>(c));
    terminal.pushKey(kvl::Key::Enter);
    at += 1 + word.size() + 1;
    for (int r = 0; r < rounds; ++r) {
      searchReads.push_back(at - 1);  // the read of Enter or n starts a search
      if (r + 1 < rounds) {
        terminal.pushKey('n');
        ++at;
      }
    }
  }
  terminal.pushKeys({kvl::Key::Esc, kvl::Key::Enter});
  {
    kvl::bench::BoardSession board(dir, Id, terminal);
    if (kvl::readingLoop(*board.session) != kvl::ReadingLoopResult::Ended) return 2;
  }
  if (!kvl::bench::restoreBoard(dir, Id)) return 2;

  int status = 0;
  std::printf(".MSG %ld bytes, %ld messages, %d rounds a word\n", kvl::fileSize(text), Messages, rounds);
  for (std::size_t w = 0; w < Words.size(); ++w) {
    std::vector<double> search, grep;
    for (int r = 0; r < rounds; ++r) {
      const std::size_t k = searchReads[w * static_cast<std::size_t>(rounds) + static_cast<std::size_t>(r)];
      search.push_back(terminal.reads[k + 1] - terminal.reads[k]);
      grep.push_back(kvl::bench::timeCommand({"env", "LC_ALL=C", "grep", "-c", "-i", "-F", Words[w], text}));
    }
    const double s = kvl::bench::median(search), g = kvl::bench::median(grep);
    std::printf("%-18s search %.1f ms, grep -c -i -F %.1f ms: ratio %.2f (target <= %.1f)\n", Words[w].c_str(),
                s * 1e3, g * 1e3, s / g, Target);
    if (s > Target * g) status = 1;
  }
  return status;
}
