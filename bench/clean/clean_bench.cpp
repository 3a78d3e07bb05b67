// Times kvlclean compacting a full base of 1305 messages of which half are
// deleted, against cp copying the same two files, alternating, and prints
// the medians and the ratio.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "bench/bench_clock.h"
#include "common/bbs_info.h"
#include "common/message_entry.h"
#include "common/message_text.h"
#include "tests/support/temp_install.h"

namespace {

using kvl::bench::now;
using kvl::bench::median;

using kvl::test::ProcessResult;

constexpr double Target = 3.0;

std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// A full base as an import leaves it: every block with its closing line,
// and an index that names every other message (the rest were deleted),
// sorted differently from the file.
void writeBase(const std::string& data) {
  static const char* words[] = {"viesti", "vastaus", "kokous", "huomenna", "kiitos", "hei",
                                "ohjelma", "paketti", "t\x84n\x84\x84n", "ty\x94", "BBS", "QWK"};
  kvl::MessageTextAppender text;
  if (!text.open(data + "BENCH.MSG")) std::exit(2);
  std::vector<kvl::MessageEntry> all;
  unsigned seed = 2166136261u;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int i = 0; i < kvl::MaxMessages; ++i) {
    kvl::MessageEntry e;
    e.flags = kvl::MessageFlag::Present;
    kvl::setField(e.from, padded("Kirjoittaja " + std::to_string(i % 40), 25));
    kvl::setField(e.to, padded("KAIKKI", 25));
    std::string subject = padded("Aihe " + std::to_string(next() % 300), 25);
    kvl::setField(e.subject, subject);
    kvl::setField(e.date, "20.12.26");
    e.area = static_cast<std::int16_t>(1 + i % 12);
    e.msgOffset = static_cast<std::int32_t>(text.offset());
    const int lines = 5 + static_cast<int>(next() % 60);
    e.lineCount = static_cast<std::int16_t>(lines);
    text.writeLine(padded(std::to_string(1000 + i), 7) + " 20.12.26 21.30");
    text.writeLine("(" + std::to_string(e.area) + ":Alue) " + subject);
    for (int k = 0; k < lines; ++k) {
      std::string line;
      const std::size_t width = 10 + next() % 70;
      while (line.size() < width) line += std::string(line.empty() ? "" : " ") + words[next() % 12];
      text.writeLine(line);
    }
    text.writeLine(std::string(next() % 128, ' '));
    all.push_back(e);
  }
  if (!text.close()) std::exit(2);
  std::vector<kvl::MessageEntry> kept;
  for (int i = 0; i < kvl::MaxMessages; i += 2) kept.push_back(all[static_cast<std::size_t>(i)]);
  std::stable_sort(kept.begin(), kept.end(), [](const kvl::MessageEntry& a, const kvl::MessageEntry& b) {
    return a.area != b.area ? a.area < b.area : std::string(a.subject) < std::string(b.subject);
  });
  kvl::test::writeFile(data + "BENCH.IND", kvl::encodeIndex(kept));
  kvl::BbsInfo info;
  info.bbsId = "BENCH";
  info.bbsName = "Mittaus-BBS";
  kvl::test::writeFile(data + "BENCH.INF", kvl::formatBbsInfo(info));
  kvl::test::writeFile(data + "BENCH.BBS", "0\r\n\r\n\r\n" + std::to_string(kept.size()) + "\r\n");
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 21;
  if (rounds < 1) rounds = 1;

  kvl::test::TempInstall inst({"kvlclean"});
  const std::string data = inst.path("DATA/");
  writeBase(data);
  const std::string msg = kvl::test::readFile(data + "BENCH.MSG");
  const std::string index = kvl::test::readFile(data + "BENCH.IND");
  const std::string copies = inst.path("KOPIO/");
  ::mkdir(copies.c_str(), 0700);
  const std::string sources = inst.path("ALKUP/");
  ::mkdir(sources.c_str(), 0700);
  kvl::test::writeFile(sources + "BENCH.MSG", msg);
  kvl::test::writeFile(sources + "BENCH.IND", index);
  const std::vector<std::string> cp = {"/bin/cp", sources + "BENCH.MSG", sources + "BENCH.IND", copies};

  std::vector<double> cleaner, copier;
  std::size_t compacted = 0;
  for (int i = 0; i < rounds; ++i) {
    // Each round compacts the full base again.
    kvl::test::writeFile(data + "BENCH.MSG", msg);
    kvl::test::writeFile(data + "BENCH.IND", index);
    double t0 = now();
    ProcessResult a = inst.run("kvlclean");
    double t1 = now();
    ProcessResult b = kvl::test::runProcess(cp);
    double t2 = now();
    compacted = kvl::test::readFile(data + "BENCH.MSG").size();
    if (a.status != 0 || b.status != 0 || compacted == 0 || compacted >= msg.size() ||
        a.out.find("Vakava") != std::string::npos) {
      std::fprintf(stderr, "ajo epäonnistui: kvlclean %d, cp %d\n%s\n", a.status, b.status, a.out.c_str());
      return 2;
    }
    cleaner.push_back(t1 - t0);
    copier.push_back(t2 - t1);
  }
  double a = median(cleaner), b = median(copier);
  std::printf("bench/clean: %d viestiä, joista %zu poistettu; .MSG %zu -> %zu tavua, .IND %zu tavua, %d kierrosta\n",
              kvl::MaxMessages, static_cast<std::size_t>(kvl::MaxMessages) - index.size() / kvl::IndexRecordSize,
              msg.size(), compacted, index.size(), rounds);
  std::printf("  kvlclean koko ajo       mediaani %8.2f ms\n", a * 1000);
  std::printf("  cp .MSG ja .IND         mediaani %8.2f ms\n", b * 1000);
  std::printf("  suhde %.2f (tavoite <= %.1f)\n", a / b, Target);
  return a / b <= Target ? 0 : 1;
}
