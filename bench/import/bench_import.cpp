// Times kvlavaa importing a maximal packet against PKUNZIP alone unpacking
// it, alternating in one run, and a second import onto a base of 1000
// stored messages. Prints the medians and the ratio; fails when a round
// stores the wrong count or the ratio is above its target.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/bench_clock.h"
#include "platform/dir_search.h"
#include "platform/file_io.h"
#include "tests/support/qwk_packet.h"
#include "tests/support/temp_install.h"

extern char** environ;

using namespace kvl::test;

namespace {

using kvl::bench::median;

// The import may take this many times as long as PKUNZIP alone unpacking
// the same packet; above it the benchmark fails.
constexpr double Target = 2.5;

// Texts of 1 to 120 lines of 20 to 75 characters, spread over `areas`.
QwkPacket benchPacket(int messages, int areas, const std::string& time, unsigned seed) {
  QwkPacket p;
  p.bbsName = "Mittaus-BBS";
  p.doorLine = "0,BENCH";
  p.packetTime = time;
  p.conferences.clear();
  for (int a = 0; a < areas; ++a) p.conferences.push_back({a * 7, "Alue " + std::to_string(a * 7)});
  unsigned state = seed;
  auto next = [&state](unsigned bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % bound;
  };
  const std::string words = "Hyv\x84\x84 p\x84iv\x84\x84 kaikille, t\x84ss\x84 on pitk\x84hk\x94 viesti mittausta "
                            "varten ja lis\x84\x84 teksti\x84 rivien t\x84ytteeksi. ";
  for (int i = 0; i < messages; ++i) {
    QwkMessage m;
    m.conference = p.conferences[static_cast<std::size_t>(i % areas)].first;
    m.subject = "Aihe " + std::to_string(next(500));
    m.personal = i % 40 == 0;
    m.status = i % 33 == 0 ? '*' : ' ';
    int lines = 1 + static_cast<int>(next(120));
    for (int l = 0; l < lines; ++l) {
      std::size_t length = 20 + next(56);
      std::size_t start = next(static_cast<unsigned>(words.size() / 2));
      std::string line = words.substr(start, length);
      if (l % 9 == 4) line = " MM> " + line;
      m.lines.push_back(line);
    }
    p.messages.push_back(std::move(m));
  }
  return p;
}

// Wall time of one run, its output thrown away.
double timedRun(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", args[0]);
    std::exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", args[0]);
    std::exit(1);
  }
  return std::chrono::duration<double, std::milli>(end - start).count();
}

void emptyDir(const std::string& dir) {
  for (const auto& name : kvl::findFiles(dir, "*.*")) kvl::removeFile(dir + "/" + name);
}

void copyDir(const std::string& from, const std::string& to) {
  for (const auto& name : kvl::findFiles(from, "*.*")) {
    std::string bytes;
    kvl::readWholeFile(from + "/" + name, bytes);
    writeFile(to + "/" + name, bytes);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--packet") {
    // Only writes a packet, for profiling by hand: the maximal one, or
    // `--packet FILE MESSAGES SEED TIME` as for the second import.
    if (argc == 6)
      return writeQwkZip(argv[2], benchPacket(std::atoi(argv[3]), 20, argv[5],
                                              static_cast<unsigned>(std::atoi(argv[4]))).files())
                 ? 0
                 : 1;
    return writeQwkZip(argv[2], benchPacket(1305, 20, "03-17-1997,21:05:00", 1).files()) ? 0 : 1;
  }
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  TempInstall install({"kvlavaa", "PKUNZIP"});
  auto ini = install.defaultIniLines();
  ini[8] = "E";  // the packets stay for the next round
  install.writeIni(ini);
  const std::string packets = install.path("PAKETIT/"), data = install.path("DATA");
  const std::string scratch = install.path("PURETTU");
  mkdir(scratch.c_str(), 0700);

  QwkPacket full = benchPacket(1305, 20, "03-17-1997,21:05:00", 1);
  if (!writeQwkZip(packets + "BENCH.QWK", full.files())) return 1;
  std::printf("Maximal packet: 1305 messages in 20 areas, %ld bytes (MESSAGES.DAT %zu bytes)\n",
              kvl::fileSize(packets + "BENCH.QWK"), full.messagesDat().size());

  std::vector<double> importMs, unzipMs;
  for (int r = 0; r < rounds; ++r) {
    emptyDir(data);
    importMs.push_back(timedRun({install.path("kvlavaa")}));
    if (kvl::fileSize(data + "/BENCH.IND") != 1305 * 93) {
      std::fprintf(stderr, "round %d: the import did not store 1305 messages\n", r + 1);
      return 1;
    }
    unzipMs.push_back(timedRun({install.path("PKUNZIP"), packets + "BENCH.QWK", scratch}));
    emptyDir(scratch);
  }
  double a = median(importMs), b = median(unzipMs);
  std::printf("(a) kvlavaa, empty base:   median %.2f ms over %d runs\n", a, rounds);
  std::printf("(b) PKUNZIP alone:         median %.2f ms over %d runs\n", b, rounds);
  std::printf("ratio a/b: %.2f (target <= %.1f)\n", a / b, Target);

  // A base of 1000 stored messages, then another packet of 305 onto it.
  kvl::removeFile(packets + "BENCH.QWK");
  emptyDir(data);
  if (!writeQwkZip(packets + "BENCH.QWK", benchPacket(1000, 20, "03-17-1997,21:05:00", 2).files())) return 1;
  timedRun({install.path("kvlavaa")});
  const std::string saved = install.path("BASE");
  mkdir(saved.c_str(), 0700);
  copyDir(data, saved);
  kvl::removeFile(packets + "BENCH.QWK");
  if (!writeQwkZip(packets + "BENCH.QWK", benchPacket(305, 20, "03-18-1997,08:00:00", 3).files())) return 1;
  std::vector<double> secondMs, secondUnzipMs;
  for (int r = 0; r < rounds; ++r) {
    emptyDir(data);
    copyDir(saved, data);
    secondMs.push_back(timedRun({install.path("kvlavaa")}));
    if (kvl::fileSize(data + "/BENCH.IND") != 1305 * 93) {
      std::fprintf(stderr, "round %d: the second import did not give 1305 messages\n", r + 1);
      return 1;
    }
    secondUnzipMs.push_back(timedRun({install.path("PKUNZIP"), packets + "BENCH.QWK", scratch}));
    emptyDir(scratch);
  }
  std::printf("Second import, 305 new onto 1000 stored: median %.2f ms (PKUNZIP alone %.2f ms)\n",
              median(secondMs), median(secondUnzipMs));
  return a / b <= Target ? 0 : 1;
}
