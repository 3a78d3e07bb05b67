// Each writer of a board (the importer, the reader's write-back, the
// compaction) stopped with SIGKILL at every step of its commit in turn,
// just before and just after each of its renames (the stop hook of
// safe_replace.h), then the next programs run as processes: the cleaner
// finds the board old or new and whole, and the next import adds its
// packet to it once.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include "common/message_text.h"
#include "platform/file_io.h"
#include "platform/safe_replace.h"
#include "platform/text_reader.h"
#include "tests/hostile/hostile_support.h"

namespace kvl::test {
namespace {

// More steps than any writer takes: a run that reaches this is a loop.
constexpr int StepLimit = 80;
constexpr int Killed = 128 + SIGKILL;

class CommitStepsTest : public HostileTest {
 protected:
  void SetUp() override {
    HostileTest::SetUp();
    importGood(packetOf(40, "Vanha", "03-17-1997,21:05:00"));
    data_ = install().path("DATA/");
    old_ = subjects(readIndexFile(data_ + "TESTBBS.IND"));
    ASSERT_EQ(old_.size(), 40u);
  }

  std::string stopAt(int step) const { return std::string(StopStepVariable) + "=" + std::to_string(step); }

  // A program of the installation as a process, stopped at `step`.
  ProcessResult runStopped(const std::string& program, int step) {
    ChildOptions options;
    options.env = {"PATH=" + canaryPath(), stopAt(step)};
    return runChild({install().dir() + program}, options);
  }

  // The board as its records and texts say: each record's subject, and
  // whether its text block is its own, whole.
  std::vector<std::string> boardSubjects() {
    std::vector<MessageEntry> records = readIndexFile(data_ + "TESTBBS.IND");
    std::vector<std::string> now = subjects(records);
    TextReader text;
    EXPECT_TRUE(text.open(data_ + "TESTBBS.MSG"));
    for (std::size_t i = 0; i < records.size(); ++i) {
      TextBlock block;
      EXPECT_TRUE(readTextBlock(text, records[i].msgOffset, records[i].lineCount, 255, block)) << "record " << i;
      EXPECT_NE(block.line2.find(now[i]), std::string::npos) << "record " << i << " shows another text";
      // The body packetOf wrote for it, whole: "Viesti <n>" for subject <stem><n>.
      const std::string& s = now[i];
      const std::string number = s.size() >= 4 ? std::to_string(std::atoi(s.c_str() + s.size() - 4)) : "";
      const std::vector<std::string> body = {"Viesti " + number, "Toinen rivi"};
      EXPECT_EQ(block.body, body) << "record " << i;
    }
    return now;
  }

  // The cleaner, the next program, finishes or drops what the stop left:
  // the board is `before` or `after`, with its invariants.
  void expectOldOrNewAfterTheCleaner(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    ProcessResult clean = run("kvlclean");
    ASSERT_EQ(clean.status, 0) << clean.out;
    expectBaseConsistent(data_, "TESTBBS");
    const std::vector<std::string> now = boardSubjects();
    EXPECT_TRUE(now == before || now == after) << now.size() << " records";
    EXPECT_FALSE(fileExists(data_ + "TESTBBS.JRN"));
    EXPECT_EQ(hiddenCount(data_), 0);
  }

  // The next import adds its two messages once to `now`.
  void expectNextImportOnce(int round) {
    const std::vector<std::string> before = subjects(readIndexFile(data_ + "TESTBBS.IND"));
    putPacket("TESTBBS.QWK", packetOf(2, "Seuraava", "03-19-1997,0" + std::to_string(round % 10) + ":00:00").files());
    ProcessResult next = run("kvlavaa");
    ASSERT_EQ(next.status, 0) << next.out;
    expectBaseConsistent(data_, "TESTBBS");
    std::vector<std::string> now = boardSubjects();
    EXPECT_EQ(now.size(), before.size() + 2) << next.out;
    for (const std::string& s : before) EXPECT_EQ(std::count(now.begin(), now.end(), s), 1) << s;
    EXPECT_EQ(std::count(now.begin(), now.end(), "Seuraava0001"), 1);
  }

  std::string data_;
  std::vector<std::string> old_;
};

// A second import of the same packet after any stop gives the new board,
// each of its messages once.
TEST_F(CommitStepsTest, ImporterStoppedAtEachStep) {
  const Files base = visibleFiles(data_);
  putPacket("TESTBBS.QWK", packetOf(30, "Uusi", "03-18-1997,08:00:00").files());
  const std::string packet = readFile(install().path("PAKETIT/TESTBBS.QWK"));
  ASSERT_EQ(run("kvlavaa").status, 0);
  const std::vector<std::string> whole = subjects(readIndexFile(data_ + "TESTBBS.IND"));
  ASSERT_EQ(whole.size(), 70u);

  int step = 1;
  for (; step < StepLimit; ++step) {
    SCOPED_TRACE("stopped at step " + std::to_string(step));
    restoreFiles(data_, base);
    writeFile(install().path("PAKETIT/TESTBBS.QWK"), packet);
    ProcessResult stopped = runStopped("kvlavaa", step);
    if (stopped.status == 0) break;
    ASSERT_EQ(stopped.status, Killed) << stopped.out;
    expectOldOrNewAfterTheCleaner(old_, whole);
    // The same packet again, wherever the stop left it.
    writeFile(install().path("PAKETIT/TESTBBS.QWK"), packet);
    ProcessResult again = run("kvlavaa");
    ASSERT_EQ(again.status, 0) << again.out;
    expectBaseConsistent(data_, "TESTBBS");
    EXPECT_EQ(boardSubjects(), whole) << again.out;
    expectNextImportOnce(step);
  }
  std::printf("[ import ] stopped at each of %d steps of its commit\n", step - 1);
  // The info file, the index and the area file under their journal.
  EXPECT_GE(step - 1, 8);
  EXPECT_LT(step, StepLimit);
}

TEST_F(CommitStepsTest, ReaderWriteBackStoppedAtEachStep) {
  const Files base = visibleFiles(data_);
  // Open, read ten, leave deleting every read message, end the reader.
  std::vector<KeyCode> keys = {Key::Enter};
  for (int i = 0; i < 9; ++i) keys.push_back(Key::Right);
  for (KeyCode k : {Key::Esc, Key::Down, Key::Enter, Key::Esc}) keys.push_back(k);
  ASSERT_EQ(forkChild([&] { return readerSession(keys) ? 0 : 3; }, {}), 0);
  const std::vector<std::string> after = subjects(readIndexFile(data_ + "TESTBBS.IND"));
  ASSERT_EQ(after.size(), 30u);

  int step = 1;
  for (; step < StepLimit; ++step) {
    SCOPED_TRACE("stopped at step " + std::to_string(step));
    restoreFiles(data_, base);
    const int status = forkChild(
        [&] {
          ::setenv(StopStepVariable, std::to_string(step).c_str(), 1);
          return readerSession(keys) ? 0 : 3;
        },
        {});
    if (status == 0) break;
    ASSERT_EQ(status, Killed);
    expectOldOrNewAfterTheCleaner(old_, after);
    expectNextImportOnce(step);
  }
  std::printf("[ reader ] stopped at each of %d steps of its write-back\n", step - 1);
  // The journal, the index and the area file.
  EXPECT_GE(step - 1, 6);
  EXPECT_LT(step, StepLimit);
}

TEST_F(CommitStepsTest, CompactionStoppedAtEachStep) {
  // Deleted messages leave dead texts for the compaction.
  std::vector<KeyCode> keys = {Key::Enter};
  for (int i = 0; i < 14; ++i) keys.push_back(Key::Right);
  for (KeyCode k : {Key::Esc, Key::Down, Key::Enter, Key::Esc}) keys.push_back(k);
  ASSERT_TRUE(readerSession(keys));
  const std::vector<std::string> kept = subjects(readIndexFile(data_ + "TESTBBS.IND"));
  ASSERT_EQ(kept.size(), 25u);
  const Files base = visibleFiles(data_);

  int step = 1;
  for (; step < StepLimit; ++step) {
    SCOPED_TRACE("stopped at step " + std::to_string(step));
    restoreFiles(data_, base);
    ProcessResult stopped = runStopped("kvlclean", step);
    if (stopped.status == 0) break;
    ASSERT_EQ(stopped.status, Killed) << stopped.out;
    // The records are the same before and after: only their texts move.
    expectOldOrNewAfterTheCleaner(kept, kept);
    EXPECT_LT(readFile(data_ + "TESTBBS.MSG").size(), base.at("TESTBBS.MSG").size());
    EXPECT_FALSE(fileExists(data_ + "TESTBBS.MSX"));
    EXPECT_FALSE(fileExists(data_ + "TESTBBS.INX"));
    expectNextImportOnce(step);
  }
  std::printf("[ clean  ] stopped at each of %d steps of its compaction\n", step - 1);
  // Before and after each of the two renames.
  EXPECT_EQ(step - 1, 4);
}

// Without the variable, or with anything but a step number, nothing stops.
TEST_F(CommitStepsTest, StopHookIsInertUnlessAskedFor) {
  int round = 0;
  for (const char* value : {"", "0", "-1", "x", "3x"}) {
    SCOPED_TRACE(value);
    ChildOptions options;
    options.env = {"PATH=" + canaryPath(), std::string(StopStepVariable) + "=" + value};
    putPacket("TESTBBS.QWK", packetOf(2, "Toinen", "03-20-1997,0" + std::to_string(round++) + ":00:00").files());
    ProcessResult r = runChild({install().dir() + "kvlavaa"}, options);
    EXPECT_EQ(r.status, 0) << r.out;
  }
  EXPECT_EQ(readIndexFile(data_ + "TESTBBS.IND").size(), 50u);
}

}  // namespace
}  // namespace kvl::test

namespace kvl::test {
namespace {

// What a program stopped while staging a file leaves: hidden temporaries.
// Each program removes those it may: the importer and the reader the
// board's own in REPLY/ while they hold its lock, the packer stale reply
// packets while it holds its work directory's. Names of other forms stay.
TEST_F(CommitStepsTest, StagedLeftoversAreRemovedUnderTheirLocks) {
  const std::string reply = install().path("REPLY/"), packets = install().path("VASTAUS/");
  const std::vector<std::string> boardsOwn = {".kvl-TESTBBS.KND-a1b2c3", ".kvl-TESTBBS.0-x9y8z7",
                                              ".kvl-TESTBBS.99-qwerty", ".kvl-TESTBBS.KND-a1b2c3~"};
  const std::vector<std::string> others = {".kvl-OTHER.0-abcdef",   ".kvl-TESTBBS.100-abcdef", ".kvl-TESTBBS.07-abcdef",
                                           ".kvl-TESTBBS.KND-abc", ".kvl-TESTBBS.X-abcdef",   ".TESTBBS.0.swp"};
  auto plant = [&](const std::string& dir, const std::vector<std::string>& names) {
    for (const std::string& n : names) writeFile(dir + n, "jäänne");
  };
  auto present = [&](const std::string& dir, const std::string& name) { return fileExists(dir + name); };

  // The importer, for the board of its packet.
  plant(reply, boardsOwn);
  plant(reply, others);
  putPacket("TESTBBS.QWK", packetOf(2, "Uusi", "03-18-1997,08:00:00").files());
  ASSERT_EQ(run("kvlavaa").status, 0);
  for (const std::string& n : boardsOwn) EXPECT_FALSE(present(reply, n)) << n;
  for (const std::string& n : others) EXPECT_TRUE(present(reply, n)) << n;

  // The reader, when it opens the board.
  plant(reply, boardsOwn);
  ASSERT_EQ(forkChild([&] { return readerSession({Key::Enter, Key::Esc, Key::Enter, Key::Esc}) ? 0 : 3; }, {}), 0);
  for (const std::string& n : boardsOwn) EXPECT_FALSE(present(reply, n)) << n;
  for (const std::string& n : others) EXPECT_TRUE(present(reply, n)) << n;

  // The packer, in the reply packet directory, for any board.
  const std::vector<std::string> stalePackets = {".kvl-TESTBBS.REP-k3j4h5", ".kvl-MUU.REP-k3j4h5"};
  const std::vector<std::string> notPackets = {".kvl-TESTBBS.REP-k3j", ".kvl-TESTBBS.TXT-k3j4h5", "TESTBBS.REP.bak"};
  plant(packets, stalePackets);
  plant(packets, notPackets);
  writeFile(reply + "TESTBBS.KND", "1\r\n0 1 0 0 \xE3" "SYSOP\xE3" "Aihe\xE3" "        \r\n");
  writeFile(reply + "TESTBBS.0", "Hei\r\n");
  ProcessResult packed = run("kvlvast");
  ASSERT_EQ(packed.status, 0) << packed.out;
  EXPECT_TRUE(present(packets, "TESTBBS.REP"));
  for (const std::string& n : stalePackets) EXPECT_FALSE(present(packets, n)) << n;
  for (const std::string& n : notPackets) EXPECT_TRUE(present(packets, n)) << n;
}

}  // namespace
}  // namespace kvl::test
