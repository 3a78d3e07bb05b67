// Times kvlvast packing 100 replies of 30 000 bytes against our PKZIP alone
// packing the finished .MSG, alternating, and prints the medians and ratio.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "bench/bench_clock.h"
#include "archiver/zip_archive.h"
#include "tests/support/temp_install.h"

namespace {

using kvl::bench::now;
using kvl::bench::median;

using kvl::test::ProcessResult;

constexpr int Replies = 100;
constexpr std::size_t ReplyBytes = 30000;
constexpr double Target = 1.5;

// A reply of varied Finnish-looking lines, CR LF ended, exactly `bytes` long.
std::string replyText(int reply, std::size_t bytes) {
  static const char* words[] = {"viesti", "vastaus", "kokous", "huomenna", "kiitos", "hei",
                                "ohjelma", "paketti", "t\x84n\x84\x84n", "ty\x94", "BBS", "QWK"};
  std::string out;
  // The seed depends on the reply number alone, so the texts differ from each other but are the
  // same in every run.
  unsigned seed = 2166136261u ^ static_cast<unsigned>(reply);
  std::string line;
  while (out.size() < bytes) {
    seed = seed * 1103515245u + 12345u;
    std::string w = words[(seed >> 16) % 12];
    // The 1 is for the joining space: a line of 65 takes a word of 6 (72) but not one of 7 (73),
    // which starts the next line.
    if (line.size() + w.size() + 1 > 72) {
      out += line + "\r\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + w;
  }
  // The loop may overshoot, so the text is cut to make room for the last CR LF: 29 998 + 2 = 30
  // 000. Needs bytes to be at least 2.
  out.resize(bytes - 2);
  return out + "\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 11;
  if (rounds < 1) rounds = 1;

  kvl::test::TempInstall inst({"kvlvast", "PKZIP"});
  inst.writeIni();
  kvl::test::writeFile(inst.path("DATA/BENCH.INF"),
                       kvl::test::crlfLines({"BENCH", "Mittaus-BBS", "Sysop", "Mittaaja", "12-20-2026,21:30:00", "0", "1"}));
  std::string index = std::to_string(Replies) + "\r\n";
  for (int i = 0; i < Replies; ++i) {
    // One line per reply, its first number matching the file extension below; the third runs from
    // 1 to 5, so reply 7 gets 3. The \xe3 before 1234 stands in a literal of its own, as a hex
    // escape would take the digits after it as well.
    index += std::to_string(i) + " 1 " + std::to_string(1 + i % 5) + " 0 \xe3SYSOP\xe3Vastaus " + std::to_string(i) +
             "\xe3" + "1234    \r\n";
    kvl::test::writeFile(inst.path("REPLY/BENCH." + std::to_string(i)), replyText(i, ReplyBytes));
  }
  kvl::test::writeFile(inst.path("REPLY/BENCH.KND"), index);

  // The finished .MSG, taken from a first run's packet.
  ProcessResult first = inst.run("kvlvast");
  std::vector<kvl::ZipMember> members;
  // This run is not timed. Exactly one member is required, since members[0] is what PKZIP gets to
  // pack below.
  if (first.status != 0 || !kvl::readZip(inst.path("VASTAUS/BENCH.REP"), members) || members.size() != 1) {
    std::fprintf(stderr, "kvlvast ei tehnyt pakettia:\n%s\n", first.out.c_str());
    return 2;
  }
  std::string msgDir = inst.path("MSG");
  ::mkdir(msgDir.c_str(), 0700);
  kvl::test::writeFile(msgDir + "/BENCH.MSG", members[0].bytes);
  const std::vector<std::string> pkzip = {inst.path("PKZIP"), inst.path("PKZIP.REP"), msgDir + "/*.*"};

  std::vector<double> packer, archiver;
  for (int i = 0; i < rounds; ++i) {
    double t0 = now();
    ProcessResult a = inst.run("kvlvast");
    // Ends kvlvast's span and starts PKZIP's, so the two run back to back in each round and a slow
    // spell of the machine tends to touch both.
    double t1 = now();
    ProcessResult b = kvl::test::runProcess(pkzip);
    double t2 = now();
    // Looked at after the last clock reading; a failed run ends the benchmark instead of adding a
    // short time to the medians.
    if (a.status != 0 || b.status != 0) {
      std::fprintf(stderr, "ajo epäonnistui: kvlvast %d, PKZIP %d\n", a.status, b.status);
      return 2;
    }
    packer.push_back(t1 - t0);
    archiver.push_back(t2 - t1);
  }
  double a = median(packer), b = median(archiver);
  std::printf("bench/pack: %d vastausta x %zu tavua, .MSG %zu tavua, %d kierrosta\n", Replies, ReplyBytes,
              members[0].bytes.size(), rounds);
  std::printf("  kvlvast koko ajo    mediaani %8.2f ms\n", a * 1000);
  std::printf("  PKZIP yksin (.MSG)  mediaani %8.2f ms\n", b * 1000);
  std::printf("  suhde %.2f (tavoite <= %.1f)\n", a / b, Target);
  // 0 within the target, 1 above it; 2 is kept for runs that failed.
  return a / b <= Target ? 0 : 1;
}
