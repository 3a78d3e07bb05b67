// Times kvlclean compacting a board whose .MSG is 1 GiB (500 000 messages,
// written once into the build tree by the board builder) with every other
// message deleted, each run followed by sync, against cp of the same two
// files followed by sync, alternating round for round; prints the medians
// and the ratio.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_board.h"
#include "bench/bench_clock.h"
#include "common/message_entry.h"
#include "platform/file_io.h"

namespace {

using kvl::bench::median;
using kvl::bench::now;

// The stamps in main spell this count out as text, so a new value here, or a change to body, needs
// a new stamp too; otherwise the kept half board still counts as current.
constexpr long Messages = 500000;
constexpr double Target = 1.5;
constexpr const char* Id = "BENCH";

void body(long i, std::string& out) {
  for (int l = 0; l < 29; ++l)
    out += (l % 5 == 0 ? "> " : "") + std::string("Rivi ") + std::to_string(l) +
           " viestin teksti\x84 tavallinen, kvantti ja puuro erikseen " + std::to_string(i) + ".\r\n";
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const char* bin = std::getenv("KVL_BIN_DIR");
  const std::string dir = kvl::bench::benchDataDir("clean");
  kvl::test::LargeBoard b;
  b.id = Id;
  b.name = "Siivouslauta";
  b.messages = Messages;
  b.areas = 10;
  b.body = body;
  b.bodyLines = 29;
  const std::string base = dir + "DATA/" + Id;
  std::string stamp;
  if (!kvl::readWholeFile(base + ".SHAPE", stamp) || stamp != "clean 500000 half v1") {
    if (!kvl::bench::ensureBoard(dir, b, "clean 500000 full")) return 2;
    // Every other record deleted, as a reader's write-back leaves it.
    std::string index, kept;
    if (!kvl::readWholeFile(base + ".IND", index)) return 2;
    // Steps over two records and copies one: records 0, 2, 4 and so on stay, 250 000 of 500 000.
    // The bound leaves out a cut-off last record.
    for (std::size_t at = 0; at + kvl::IndexRecordSize <= index.size(); at += 2 * kvl::IndexRecordSize)
      kept.append(index, at, kvl::IndexRecordSize);
    // The text is kept whole, so the dropped records' messages are still there to compact. .SHAPE
    // is written last: a preparation that stops halfway leaves no current stamp and is done again.
    if (!kvl::writeWholeFile(base + ".IND.ORIG", kept) || !kvl::bench::copyFile(base + ".MSG", base + ".MSG.ORIG") ||
        !kvl::writeWholeFile(base + ".SHAPE", "clean 500000 half v1"))
      return 2;
  }
  if (!kvl::bench::copyFile(std::string(bin ? bin : "build/bin") + "/kvlclean", dir + "kvlclean")) return 2;
  const std::string copies = dir + "KOPIO/";
  ::mkdir(copies.c_str(), 0700);

  std::vector<double> cleaner, cleanerAlone, copier;
  long before = 0, after = 0;
  for (int r = 0; r < rounds; ++r) {
    // The last round's compaction changed both files, so each round starts from the originals. The
    // sync here keeps the writing of these copies out of the timed one.
    if (!run("cp '" + base + ".MSG.ORIG' '" + base + ".MSG' && cp '" + base + ".IND.ORIG' '" + base + ".IND' && sync"))
      return 2;
    before = kvl::fileSize(base + ".MSG");
    const double t0 = now();
    if (!run("'" + dir + "kvlclean' >/dev/null")) return 2;
    const double t1 = now();
    if (!run("sync")) return 2;
    const double t2 = now();
    after = kvl::fileSize(base + ".MSG");
    // Without this check a cleaner that exits with 0 but removes nothing would pass as a very fast
    // one.
    if (after <= 0 || after >= before) {
      std::fprintf(stderr, "the compaction did not shrink the text (%ld -> %ld)\n", before, after);
      return 2;
    }
    const double t3 = now();
    if (!run("cp '" + base + ".MSG.ORIG' '" + base + ".IND.ORIG' '" + copies + "' && sync")) return 2;
    const double t4 = now();
    // Outside the timed span, so that each round's cp creates its files anew.
    run("rm -f '" + copies + "'*");
    cleanerAlone.push_back(t1 - t0);
    cleaner.push_back(t2 - t0);
    copier.push_back(t4 - t3);
  }
  const double a = median(cleaner), c = median(copier);
  std::printf("bench/clean: %ld messages, every other deleted; .MSG %ld -> %ld bytes, %d rounds\n",
              Messages, before, after, rounds);
  std::printf("  kvlclean and sync   median %8.1f ms (kvlclean alone %.1f ms)\n", a * 1e3,
              median(cleanerAlone) * 1e3);
  std::printf("  cp .MSG .IND, sync  median %8.1f ms\n", c * 1e3);
  std::printf("  ratio %.2f (target <= %.1f)\n", a / c, Target);
  // 3.0 s against 2.0 s gives 1.5 and still passes. Exit status 1 means too slow, 2 that a step
  // failed.
  return a / c <= Target ? 0 : 1;
}
