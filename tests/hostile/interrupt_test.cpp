// Programs killed with SIGKILL at random points of an import, a reader's
// write-back and a compaction, run after run: afterwards the board always
// loads in the reader with its invariants, no stored message is lost and
// the next run succeeds. The kill times are spread over the measured length
// of an undisturbed run, from a fixed seed.
#include <time.h>

#include <algorithm>
#include <random>

#include "common/board_recovery.h"
#include "common/message_text.h"
#include "platform/file_io.h"
#include "platform/text_reader.h"
#include "reader/loaded_bbs.h"
#include "reader/message_list.h"
#include "reader/session.h"
#include "tests/hostile/hostile_support.h"
#include "toolkit/screen.h"

namespace kvl::test {
namespace {

constexpr int Runs = 30;
long microsNow() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000L + t.tv_nsec / 1000;
}

class InterruptTest : public HostileTest {
 protected:
  void SetUp() override {
    HostileTest::SetUp();
    importGood(packetOf(200, "Vanha", "03-17-1997,21:05:00"));
    data_ = install().path("DATA/");
    stored_ = subjects(readIndexFile(data_ + "TESTBBS.IND"));
    ASSERT_EQ(stored_.size(), 200u);
  }

  // The board opens in the reader.
  void expectBoardLoads() {
    char buf[4096];
    std::string old = ::getcwd(buf, sizeof buf) ? buf : "/";
    ASSERT_EQ(::chdir(install().dir().c_str()), 0);
    // As every program does before it reads a board it may change.
    EXPECT_TRUE(finishInterruptedChanges("TESTBBS"));
    {
      MemoryTerminal terminal;
      Screen screen(terminal);
      ReaderSession session(screen);
      session.currentBbsId = "TESTBBS";
      MessageList list(screen, session);
      EXPECT_EQ(loadAreas(session), LoadAreasResult::Loaded);
      EXPECT_EQ(loadIndex("TESTBBS", list), LoadIndexResult::Loaded);
      EXPECT_GT(session.messageCount, 0);
    }
    ASSERT_EQ(::chdir(old.c_str()), 0);
  }

  // The board opens, keeps its invariants and every message in `mustHave`,
  // and every record shows its own text.
  void expectBoardSound(const std::vector<std::string>& mustHave) {
    expectBoardLoads();
    expectBaseConsistent(data_, "TESTBBS");
    std::vector<MessageEntry> records = readIndexFile(data_ + "TESTBBS.IND");
    std::vector<std::string> now = subjects(records);
    for (const std::string& s : mustHave) EXPECT_NE(std::find(now.begin(), now.end(), s), now.end()) << "lost " << s;
    TextReader text;
    ASSERT_TRUE(text.open(data_ + "TESTBBS.MSG"));
    for (std::size_t i = 0; i < records.size(); ++i) {
      TextBlock block;
      EXPECT_TRUE(readTextBlock(text, records[i].msgOffset, records[i].lineCount, 255, block)) << "record " << i;
      EXPECT_NE(block.line2.find(now[i]), std::string::npos) << "record " << i << " shows another text";
    }
  }

  std::string data_;
  std::vector<std::string> stored_;
};

TEST_F(InterruptTest, ImportKilledAtRandomPoints) {
  const Files base = visibleFiles(data_);
  const QwkPacket packet = packetOf(300, "Uusi", "03-18-1997,08:00:00");
  putPacket("TESTBBS.QWK", packet.files());
  const std::string packetBytes = readFile(install().path("PAKETIT/TESTBBS.QWK"));
  long start = microsNow();
  ASSERT_EQ(run("kvlavaa").status, 0);
  const long full = microsNow() - start;
  ASSERT_EQ(readIndexFile(data_ + "TESTBBS.IND").size(), 500u);

  std::mt19937 random(8);
  int finished = 0, leftovers = 0;
  for (int i = 0; i < Runs; ++i) {
    const long at = std::uniform_int_distribution<long>(0, full)(random);
    SCOPED_TRACE("run " + std::to_string(i) + ", killed after " + std::to_string(at) + " us of " + std::to_string(full));
    leftovers += restoreFiles(data_, base);
    writeFile(install().path("PAKETIT/TESTBBS.QWK"), packetBytes);
    ChildOptions options;
    options.killAfterMicros = at;
    if (runWith("kvlavaa", options).status == 0) ++finished;
    // Stopped between the renames of the index and the area file, the pair
    // is out of step until the next run puts it right.
    expectBoardLoads();
    // The next import takes the packet, or sees it was already taken.
    if (!fileExists(install().path("PAKETIT/TESTBBS.QWK"))) writeFile(install().path("PAKETIT/TESTBBS.QWK"), packetBytes);
    ProcessResult next = run("kvlavaa");
    ASSERT_EQ(next.status, 0) << next.out;
    EXPECT_EQ(readIndexFile(data_ + "TESTBBS.IND").size(), 500u) << next.out;
    expectBoardSound(stored_);
  }
  leftovers += hiddenCount(data_);
  std::printf("[ import ] %d runs killed at random points, %d finished first, %d staged files left behind\n", Runs,
              finished, leftovers);
  EXPECT_LT(finished, Runs) << "no run was interrupted";
}

TEST_F(InterruptTest, ReaderWriteBackKilledAtRandomPoints) {
  const Files base = visibleFiles(data_);
  // Open, read ten, leave deleting every read message, end the reader.
  std::vector<KeyCode> keys = {Key::Enter};
  for (int i = 0; i < 9; ++i) keys.push_back(Key::Right);
  for (KeyCode k : {Key::Esc, Key::Down, Key::Enter, Key::Esc}) keys.push_back(k);
  const auto session = [&] { return readerSession(keys) ? 0 : 3; };
  long start = microsNow();
  ASSERT_EQ(forkChild(session, {}), 0);
  const long full = microsNow() - start;
  const std::vector<std::string> after = subjects(readIndexFile(data_ + "TESTBBS.IND"));
  ASSERT_EQ(after.size(), 190u);

  std::mt19937 random(9);
  int finished = 0, leftovers = 0;
  for (int i = 0; i < Runs; ++i) {
    const long at = std::uniform_int_distribution<long>(0, full)(random);
    SCOPED_TRACE("run " + std::to_string(i) + ", killed after " + std::to_string(at) + " us of " + std::to_string(full));
    leftovers += restoreFiles(data_, base);
    ChildOptions options;
    options.killAfterMicros = at;
    if (forkChild(session, options) == 0) ++finished;
    // Once the interrupted change is finished (or dropped), either the old
    // board or the new one, whole.
    expectBoardLoads();
    std::vector<std::string> now = subjects(readIndexFile(data_ + "TESTBBS.IND"));
    EXPECT_TRUE(now == stored_ || now == after) << now.size() << " records";
    putPacket("TESTBBS.QWK", packetOf(2, "Seuraava", "03-19-1997,0" + std::to_string(i % 10) + ":00:00").files());
    ProcessResult next = run("kvlavaa");
    ASSERT_EQ(next.status, 0) << next.out;
    EXPECT_EQ(readIndexFile(data_ + "TESTBBS.IND").size(), now.size() + 2) << next.out;
    expectBoardSound(after);
  }
  leftovers += hiddenCount(data_);
  std::printf("[ reader ] %d write-backs killed at random points, %d finished first, %d staged files left behind\n",
              Runs, finished, leftovers);
  EXPECT_LT(finished, Runs) << "no run was interrupted";
}

TEST_F(InterruptTest, CompactionKilledAtRandomPoints) {
  // Deleted messages leave dead texts for the compaction.
  std::vector<KeyCode> keys = {Key::Enter};
  for (int i = 0; i < 59; ++i) keys.push_back(Key::Right);
  for (KeyCode k : {Key::Esc, Key::Down, Key::Enter, Key::Esc}) keys.push_back(k);
  ASSERT_TRUE(readerSession(keys));
  const std::vector<std::string> kept = subjects(readIndexFile(data_ + "TESTBBS.IND"));
  ASSERT_EQ(kept.size(), 140u);
  const Files base = visibleFiles(data_);
  long start = microsNow();
  ASSERT_EQ(run("kvlclean").status, 0);
  const long full = microsNow() - start;
  const std::size_t compacted = readFile(data_ + "TESTBBS.MSG").size();
  ASSERT_LT(compacted, base.at("TESTBBS.MSG").size());

  std::mt19937 random(10);
  int finished = 0, leftovers = 0;
  for (int i = 0; i < Runs; ++i) {
    const long at = std::uniform_int_distribution<long>(0, full)(random);
    SCOPED_TRACE("run " + std::to_string(i) + ", killed after " + std::to_string(at) + " us of " + std::to_string(full));
    for (const char* f : {"TESTBBS.MSX", "TESTBBS.INX"}) leftovers += fileExists(data_ + f);
    restoreFiles(data_, base);
    ChildOptions options;
    options.killAfterMicros = at;
    if (runWith("kvlclean", options).status == 0) ++finished;
    EXPECT_EQ(subjects(readIndexFile(data_ + "TESTBBS.IND")), kept);
    expectBoardLoads();
    ProcessResult next = run("kvlclean");
    EXPECT_EQ(next.status, 0) << next.out;
    EXPECT_EQ(readFile(data_ + "TESTBBS.MSG").size(), compacted);
    expectBoardSound(kept);
    putPacket("TESTBBS.QWK", packetOf(2, "Seuraava", "03-19-1997,0" + std::to_string(i % 10) + ":00:00").files());
    ASSERT_EQ(run("kvlavaa").status, 0);
    EXPECT_EQ(readIndexFile(data_ + "TESTBBS.IND").size(), kept.size() + 2);
  }
  std::printf("[ clean  ] %d compactions killed at random points, %d finished first, %d files left behind\n", Runs,
              finished, leftovers);
  EXPECT_LT(finished, Runs) << "no run was interrupted";
}

}  // namespace
}  // namespace kvl::test
