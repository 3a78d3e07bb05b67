// Times kvlavaa importing a packet of the old maximal size (1305) against
// PKUNZIP alone unpacking it, alternating in one run: a packet laid out as
// boards of old wrote them and one of the same MESSAGES.DAT size as today's
// boards write them (conferences 1001 ..., HEADERS.DAT, kludge and QWKE
// lines, UTF-8), side by side; a second import onto a base of 1000 stored
// messages; a packet of 100 000 onto an empty board against `unzip -o -q`
// of it; and a packet of 1000 onto a board of 500 000 (written by the board
// builder) against writing and fsyncing an index of that size, with the
// import's peak anonymous memory. The large packets and board are kept in
// the build tree (run.sh: <build>/bench-data). Prints the medians and the
// ratios; fails when a round stores the wrong count or a ratio is above
// its target.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/bench_board.h"
#include "bench/bench_clock.h"
#include "platform/dir_search.h"
#include "platform/file_io.h"
#include "tests/support/qwk_packet.h"
#include "tests/support/temp_install.h"

using namespace kvl::test;

namespace {

using kvl::bench::median;

// The import may take this many times as long as PKUNZIP alone unpacking
// the same packet; above it the benchmark fails.
constexpr double Target = 2.5;
// The packet of the old bound, 1305 messages.
constexpr int OldMaximal = 1305;
constexpr int LargePacket = 100000;
constexpr double LargeTarget = 1.1;  // x unzip -o -q
constexpr long LargeBase = 500000;
constexpr int OntoLargeBase = 1000;
constexpr double OntoTarget = 2.0;   // x writing and fsyncing the index
constexpr long RssRoom = 16L << 20;  // anonymous memory beyond the index

// Texts of 1 to `maxLines` lines of 20 to 75 characters, spread over `areas`.
QwkPacket benchPacket(int messages, int areas, const std::string& time, unsigned seed, unsigned maxLines = 120) {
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
    int lines = 1 + static_cast<int>(next(maxLines));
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

// The same messages as today's boards send them, MESSAGES.DAT of the same
// size: conferences numbered (group + 1) * 1000 + sub-board + 1, every
// message in HEADERS.DAT (a quarter UTF-8, every third with a subject
// past 25 characters), kludge lines and QWKE lines at the top of each body
// in place of as many bytes of its first lines, every fifth with a line of
// 200-300 characters.
QwkPacket todaysShape(QwkPacket p) {
  std::map<int, int> renumbered;
  for (std::size_t a = 0; a < p.conferences.size(); ++a) {
    const int number = static_cast<int>((a / 8 + 1) * 1000 + a % 8 + 1);
    renumbered[p.conferences[a].first] = number;
    p.conferences[a] = {number, "Alue " + std::to_string(number)};
  }
  std::size_t before = p.messagesDat().size();
  for (std::size_t i = 0; i < p.messages.size(); ++i) {
    QwkMessage& m = p.messages[i];
    m.conference = renumbered[m.conference];
    std::vector<std::string> top = {"@MSGID: 1:222/333." + std::to_string(i) + " 5f3e2a10", "@TZ: 0200",
                                    "\x01PID: Mittaus 1.0"};
    if (i % 3 == 0) {
      m.fullSubject = m.subject + " ja paljon muuta, mit\x84 otsikkoon ei mahtunut";
      top.insert(top.begin(), "Subject: " + *m.fullSubject);
    }
    m.fullFrom = "Matti Meik\x84l\x84inen";
    if (i % 4 == 0) {
      m.utf8 = "true";
      m.fullFrom = "Matti Meik\xC3\xA4l\xC3\xA4inen";
      for (std::string& line : m.lines) {
        std::string utf8;
        for (char c : line) utf8 += c == '\x84' ? "\xC3\xA4" : c == '\x94' ? "\xC3\xB6" : std::string(1, c);
        line = utf8;
      }
    }
    if (i % 5 == 0 && m.lines.size() > 4) {
      std::string joined;
      while (joined.size() < 200 && m.lines.size() > 2) {
        joined += m.lines.back() + " ";
        m.lines.pop_back();
      }
      m.lines.push_back(joined);
    }
    std::size_t added = 0;
    for (const std::string& line : top) added += line.size() + 1;
    while (added > 0 && m.lines.size() > 1) {
      added -= std::min(added, m.lines.front().size() + 1);
      m.lines.erase(m.lines.begin());
    }
    m.lines.insert(m.lines.begin(), top.begin(), top.end());
  }
  // The removed lines' bytes rarely match exactly: trim the last messages.
  for (std::size_t i = p.messages.size(); i-- > 0 && p.messagesDat().size() > before;)
    if (p.messages[i].lines.size() > 4) p.messages[i].lines.pop_back();
  return p;
}

// The same packet with its HEADERS.DAT sections in descending order, as a
// board may write them.
QwkPacket descendingHeaders(QwkPacket p) {
  const std::string headers = p.headersDat();
  std::vector<std::string> sections;
  for (std::size_t at = 0; at < headers.size();) {
    std::size_t next = headers.find("\n[", at);
    next = next == std::string::npos ? headers.size() : next + 1;
    sections.push_back(headers.substr(at, next - at));
    at = next;
  }
  std::reverse(sections.begin(), sections.end());
  std::string out;
  for (const std::string& s : sections) out += s;
  p.headersFile = out;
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

// Runs kvlavaa, sampling its anonymous memory (RssAnon: mapped file pages
// not counted) as it runs; milliseconds, and the peak in bytes.
double importWithPeak(const std::string& program, long& peakAnon) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  char* args[] = {const_cast<char*>(program.c_str()), nullptr};
  const double start = kvl::bench::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args, environ) != 0) std::exit(1);
  peakAnon = 0;
  const std::string status = "/proc/" + std::to_string(pid) + "/status";
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, WNOHANG) == 0) {
    std::string text;
    if (kvl::readWholeFile(status, text)) {
      const std::size_t at = text.find("RssAnon:");
      if (at != std::string::npos) peakAnon = std::max(peakAnon, std::atol(text.c_str() + at + 8) * 1024);
    }
    ::usleep(200);
  }
  const double ms = (kvl::bench::now() - start) * 1e3;
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) std::exit(1);
  return ms;
}

// Writes `bytes` bytes to a new file beside the board and fsyncs it.
double writeAndSync(const std::string& path, std::size_t bytes) {
  std::string data(bytes, 'x');
  const double start = kvl::bench::now();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || !kvl::writeAll(fd, data) || ::fsync(fd) != 0) std::exit(1);
  ::close(fd);
  const double ms = (kvl::bench::now() - start) * 1e3;
  ::unlink(path.c_str());
  return ms;
}

// The packet in the build tree, written when it is not there yet.
std::string keptPacket(const std::string& name, int messages, const std::string& time, unsigned seed, int areas,
                       unsigned maxLines) {
  const std::string path = kvl::bench::benchDataDir("import") + name;
  if (kvl::fileSize(path) > 0) return path;
  std::printf("writing the packet %s (%d messages) ...\n", name.c_str(), messages);
  std::fflush(stdout);
  QwkPacket p = benchPacket(messages, areas, time, seed, maxLines);
  if (areas == 10) {
    // The board builder's areas 1-10.
    for (int a = 0; a < 10; ++a) p.conferences[static_cast<std::size_t>(a)] = {a + 1, "Alue " + std::to_string(a + 1)};
    for (std::size_t i = 0; i < p.messages.size(); ++i) p.messages[i].conference = static_cast<int>(i % 10) + 1;
  }
  if (!writeQwkZip(path, p.files())) std::exit(1);
  return path;
}

bool largeImports(TempInstall& install, int rounds) {
  const std::string packets = install.path("PAKETIT/"), data = install.path("DATA");
  const std::string scratch = install.path("PURETTU");
  bool ok = true;

  // 100 000 messages onto an empty board, against unzip of the same packet.
  // Short messages, as a busy network's are: about 39 MB of MESSAGES.DAT,
  // within what PKUNZIP unpacks.
  const std::string large = keptPacket("LARGE.QWK", LargePacket, "03-19-1997,08:00:00", 4, 20, 4);
  kvl::removeFile(packets + "BENCH.QWK");
  if (std::system(("cp '" + large + "' '" + packets + "BENCH.QWK'").c_str()) != 0) return false;
  std::vector<double> importMs, unzipMs;
  long peak = 0, largestPeak = 0;
  for (int r = 0; r < rounds; ++r) {
    emptyDir(data);
    // Timed alone; the memory is sampled in a run of its own, as the
    // sampling takes time of the import's.
    importMs.push_back(timedRun({install.path("kvlavaa")}));
    if (r == 0) {
      emptyDir(data);
      importWithPeak(install.path("kvlavaa"), peak);
      largestPeak = std::max(largestPeak, peak);
    }
    if (kvl::fileSize(data + "/BENCH.IND") != LargePacket * 93L) {
      std::fprintf(stderr, "round %d: the import did not store %d messages\n", r + 1, LargePacket);
      return false;
    }
    unzipMs.push_back(timedRun({"/usr/bin/unzip", "-o", "-q", packets + "BENCH.QWK", "-d", scratch}));
    emptyDir(scratch);
  }
  const double a = median(importMs), b = median(unzipMs);
  std::printf("\n%d messages onto an empty board (packet %ld bytes), medians over %d runs:\n", LargePacket,
              kvl::fileSize(large), rounds);
  std::printf("(c) kvlavaa %.1f ms, unzip -o -q %.1f ms: ratio %.2f (target <= %.1f); peak anonymous %.1f MiB\n", a,
              b, a / b, LargeTarget, static_cast<double>(largestPeak) / (1 << 20));
  ok = a / b <= LargeTarget && ok;

  // 1000 onto a board of 500 000 written by the board builder.
  const std::string boardDir = kvl::bench::benchDataDir("import-base");
  LargeBoard base;
  base.id = "BENCH";
  base.name = "Mittaus-BBS";
  base.messages = LargeBase;
  base.areas = 10;
  base.ownBlocks = false;
  base.packetTime = "01-01-1997,00:00:00";
  if (!kvl::bench::ensureBoard(boardDir, base, "import-base 500000 v1")) return false;
  const std::string onto = keptPacket("ONTO.QWK", OntoLargeBase, "03-20-1997,08:00:00", 5, 10, 120);
  kvl::removeFile(packets + "BENCH.QWK");
  if (std::system(("cp '" + onto + "' '" + packets + "BENCH.QWK'").c_str()) != 0) return false;
  const std::size_t indexSize = static_cast<std::size_t>(LargeBase + OntoLargeBase) * 93;
  std::vector<double> ontoMs, syncMs;
  largestPeak = 0;
  for (int r = 0; r < rounds; ++r) {
    emptyDir(data);
    for (const char* ext : {".IND", ".BBS", ".INF", ".MSG"})
      if (std::system(("cp '" + boardDir + "DATA/BENCH" + ext + "' '" + data + "/'").c_str()) != 0) return false;
    if (std::system("sync") != 0) return false;
    if (r == 0) {
      importWithPeak(install.path("kvlavaa"), peak);
      largestPeak = std::max(largestPeak, peak);
      emptyDir(data);
      for (const char* ext : {".IND", ".BBS", ".INF", ".MSG"})
        if (std::system(("cp '" + boardDir + "DATA/BENCH" + ext + "' '" + data + "/'").c_str()) != 0) return false;
      if (std::system("sync") != 0) return false;
    }
    ontoMs.push_back(timedRun({install.path("kvlavaa")}));
    if (kvl::fileSize(data + "/BENCH.IND") != static_cast<long>(indexSize)) {
      std::fprintf(stderr, "round %d: the import did not give %ld messages\n", r + 1, LargeBase + OntoLargeBase);
      return false;
    }
    syncMs.push_back(writeAndSync(data + "/SYNC.TST", indexSize));
  }
  const double c = median(ontoMs), d = median(syncMs);
  std::printf("%d messages onto a board of %ld, medians over %d runs:\n", OntoLargeBase, LargeBase, rounds);
  std::printf("(d) kvlavaa %.1f ms, writing and fsyncing an index of %zu bytes %.1f ms: ratio %.2f (target <= %.1f)\n",
              c, indexSize, d, c / d, OntoTarget);
  std::printf("    peak anonymous memory %.1f MiB (target <= index + 16 MiB = %.1f MiB)\n",
              static_cast<double>(largestPeak) / (1 << 20), static_cast<double>(indexSize + RssRoom) / (1 << 20));
  ok = c / d <= OntoTarget && largestPeak <= static_cast<long>(indexSize) + RssRoom && ok;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--packet") {
    // Only writes a packet, for profiling by hand: the maximal one (of
    // either shape), or
    // `--packet FILE MESSAGES SEED TIME` as for the second import.
    if (argc == 6)
      return writeQwkZip(argv[2], benchPacket(std::atoi(argv[3]), 20, argv[5],
                                              static_cast<unsigned>(std::atoi(argv[4]))).files())
                 ? 0
                 : 1;
    QwkPacket maximal = benchPacket(OldMaximal, 20, "03-17-1997,21:05:00", 1);
    if (argc == 4 && std::string(argv[3]) == "today") maximal = todaysShape(maximal);  // `--packet FILE today`
    return writeQwkZip(argv[2], maximal.files()) ? 0 : 1;
  }
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  TempInstall install({"kvlavaa", "PKUNZIP"});
  auto ini = install.defaultIniLines();
  ini[8] = "E";  // the packets stay for the next round
  install.writeIni(ini);
  const std::string packets = install.path("PAKETIT/"), data = install.path("DATA");
  const std::string scratch = install.path("PURETTU");
  mkdir(scratch.c_str(), 0700);

  // The two shapes lie in two packet directories, each the one named by
  // KUVELO.INI in its turn; PKUNZIP alone unpacks the same file.
  QwkPacket full = benchPacket(OldMaximal, 20, "03-17-1997,21:05:00", 1);
  QwkPacket today = todaysShape(full);
  const std::string todayPackets = install.path("NYKYPAKETIT/");
  mkdir(todayPackets.c_str(), 0700);
  if (!writeQwkZip(packets + "BENCH.QWK", full.files())) return 1;
  if (!writeQwkZip(todayPackets + "BENCH.QWK", today.files())) return 1;
  const std::string descendingPackets = install.path("LASKEVAT/");
  mkdir(descendingPackets.c_str(), 0700);
  if (!writeQwkZip(descendingPackets + "BENCH.QWK", descendingHeaders(today).files())) return 1;
  std::printf("Old maximal packet, old shape:   1305 messages in 20 areas, %ld bytes (MESSAGES.DAT %zu bytes)\n",
              kvl::fileSize(packets + "BENCH.QWK"), full.messagesDat().size());
  std::printf("Maximal packet, today's shape: areas 1001-3004, %ld bytes (MESSAGES.DAT %zu, HEADERS.DAT %zu bytes)\n",
              kvl::fileSize(todayPackets + "BENCH.QWK"), today.messagesDat().size(), today.headersDat().size());
  auto iniFor = [&](const std::string& dir) {
    auto lines = ini;
    lines[2] = dir;
    install.writeIni(lines);
  };

  std::vector<double> importMs, unzipMs, todayMs, todayUnzipMs, descendingMs;
  for (int r = 0; r < rounds; ++r) {
    for (int shape = 0; shape < 3; ++shape) {
      const std::string& dir = shape == 0 ? packets : shape == 1 ? todayPackets : descendingPackets;
      iniFor(dir);
      emptyDir(data);
      (shape == 0 ? importMs : shape == 1 ? todayMs : descendingMs).push_back(timedRun({install.path("kvlavaa")}));
      if (kvl::fileSize(data + "/BENCH.IND") != OldMaximal * 93) {
        std::fprintf(stderr, "round %d: the import did not store %d messages\n", r + 1, OldMaximal);
        return 1;
      }
      if (shape < 2) {
        (shape == 0 ? unzipMs : todayUnzipMs).push_back(timedRun({install.path("PKUNZIP"), dir + "BENCH.QWK", scratch}));
        emptyDir(scratch);
      }
    }
  }
  iniFor(packets);
  double a = median(importMs), b = median(unzipMs);
  double ta = median(todayMs), tb = median(todayUnzipMs);
  std::printf("                             old shape     today's shape\n");
  std::printf("(a) kvlavaa, empty base:    %8.2f ms   %8.2f ms   (medians over %d runs)\n", a, ta, rounds);
  std::printf("(b) PKUNZIP alone:          %8.2f ms   %8.2f ms\n", b, tb);
  std::printf("ratio a/b:                  %8.2f      %8.2f      (target <= %.1f)\n", a / b, ta / tb, Target);
  // HEADERS.DAT in descending order reads as fast as in ascending order.
  const double da = median(descendingMs);
  std::printf("today's shape, HEADERS.DAT descending: kvlavaa %.2f ms, ratio to PKUNZIP %.2f (target <= %.1f)\n", da,
              da / tb, Target);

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
    if (kvl::fileSize(data + "/BENCH.IND") != OldMaximal * 93) {
      std::fprintf(stderr, "round %d: the second import did not give %d messages\n", r + 1, OldMaximal);
      return 1;
    }
    secondUnzipMs.push_back(timedRun({install.path("PKUNZIP"), packets + "BENCH.QWK", scratch}));
    emptyDir(scratch);
  }
  std::printf("Second import, 305 new onto 1000 stored: median %.2f ms (PKUNZIP alone %.2f ms)\n",
              median(secondMs), median(secondUnzipMs));
  bool ok = a / b <= Target && ta / tb <= Target && da / tb <= Target;
  ok = largeImports(install, std::min(rounds, 5)) && ok;
  return ok ? 0 : 1;
}
