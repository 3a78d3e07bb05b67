// The real kvlluku: its exits without a screen, and one session in tmux.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "platform/cp437.h"
#include "reader_fixture.h"

namespace kvl::test {
namespace {

using namespace literals;

TEST(ReaderProgram, VersionStamp) {
  TempInstall inst({"kvlluku"});
  ProcessResult r = inst.run("kvlluku", {"#"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "KUVELON LUKIJA H1/1997\r\n");
}

TEST(ReaderProgram, MissingConfigurationEndsWithStatus1) {
  TempInstall inst({"kvlluku"});
  ProcessResult r = inst.run("kvlluku");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("KUVELO.INI"), std::string::npos);
}

TEST(ReaderProgram, WithoutATerminalItSaysSoAndEnds) {
  TempInstall inst({"kvlluku"});
  inst.writeIni();
  ProcessResult r = inst.run("kvlluku");
  EXPECT_FALSE(r.timedOut);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("Ohjelma tarvitsee"), std::string::npos) << r.out;
}

// The program's path through PATH (the process runner takes a path).
std::string inPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t pos = 0;
  while (pos <= dirs.size()) {
    std::size_t end = dirs.find(':', pos);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(pos, end - pos) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    pos = end + 1;
  }
  return {};
}

// A tmux server of its own, killed at the end whatever happens.
class Tmux {
 public:
  Tmux() {
    std::random_device rd;
    socket_ = "kvl_reader_" + std::to_string(::getpid()) + "_" + std::to_string(rd() % 100000);
  }
  ~Tmux() { run({"kill-server"}); }
  ProcessResult run(std::vector<std::string> args) const {
    std::vector<std::string> argv = {inPath("tmux"), "-L", socket_, "-f", "/dev/null"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProcess(argv, {}, "/", {"LC_ALL=C.UTF-8", "LANG=C.UTF-8"}, 10);
  }
  std::string capture() const { return run({"capture-pane", "-p", "-t", "t"}).out; }
  void keys(const std::vector<std::string>& names) const {
    std::vector<std::string> args = {"send-keys", "-t", "t"};
    args.insert(args.end(), names.begin(), names.end());
    run(args);
  }
  // Waits at most about 10 s for the pane to show `text`.
  bool waitFor(const std::string& text) const {
    for (int i = 0; i < 100; ++i) {
      if (capture().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // The pane's line (1-based).
  std::string line(int row) const {
    std::string all = capture();
    std::size_t pos = 0;
    for (int r = 1; r < row && pos != std::string::npos; ++r) {
      pos = all.find('\n', pos);
      if (pos != std::string::npos) ++pos;
    }
    if (pos == std::string::npos) return {};
    return all.substr(pos, all.find('\n', pos) - pos);
  }

 private:
  std::string socket_;
};

TEST(ReaderProgram, SessionInTmuxWritesTheBoardBack) {
  if (inPath("tmux").empty()) GTEST_SKIP() << "no tmux";
  TempInstall inst({"kvlluku"});
  inst.writeIni();
  Board board;
  board.name = "Tmux-lauta";
  for (int i = 0; i < 3; ++i) board.add(1, 30);
  for (int i = 0; i < 2; ++i) board.add(2, 3);
  board.write(inst.dir());

  Tmux tmux;
  const std::string command = "cd " + inst.dir() + " && TERM=screen ./kvlluku; echo \"EXIT=$?\"; sleep 30";
  ASSERT_EQ(tmux.run({"new-session", "-d", "-x", "80", "-y", "25", "-s", "t", command}).status, 0);
  ASSERT_TRUE(tmux.waitFor("Valitse BBS")) << tmux.capture();
  ASSERT_TRUE(tmux.waitFor("Tmux-lauta")) << tmux.capture();
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.waitFor("1/5")) << tmux.capture();
  tmux.keys({"Right"});
  ASSERT_TRUE(tmux.waitFor("2/5")) << tmux.capture();
  tmux.keys({"F7", "DC"});
  ASSERT_TRUE(tmux.waitFor("3/5")) << tmux.capture();
  tmux.keys({"C-F12"});
  for (int i = 0; i < 100 && tmux.line(21).find("3/5") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_NE(tmux.line(21).find("3/5"), std::string::npos) << tmux.capture();
  tmux.keys({"Escape"});
  ASSERT_TRUE(tmux.waitFor("kaikki luetut")) << tmux.capture();
  tmux.keys({"Down"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.waitFor("Valitse BBS")) << tmux.capture();
  tmux.keys({"Escape"});
  ASSERT_TRUE(tmux.waitFor("EXIT=0")) << tmux.capture();
  // The terminal is given back: normal screen, cursor shown.
  EXPECT_EQ(tmux.run({"display-message", "-p", "-t", "t", "#{alternate_on} #{cursor_flag}"}).out, "0 1\n");

  // Read: 0, 1 (marked, then deleted) and 2; "kaikki luetut" removed 0 and 2.
  std::vector<MessageEntry> written = readIndex(inst.path("DATA/TESTBBS.IND"));
  std::vector<MessageEntry> expected = {board.entries[3], board.entries[4]};
  EXPECT_EQ(readFile(inst.path("DATA/TESTBBS.IND")), encodeIndex(expected));
  EXPECT_EQ(readFile(inst.path("DATA/TESTBBS.BBS")),
            crlfLines({"2", "", "", "1 0 0 0 0 0 Alue1", "2 2 2 0 0 0 Alue2", "2"}));
}

}  // namespace
}  // namespace kvl::test
