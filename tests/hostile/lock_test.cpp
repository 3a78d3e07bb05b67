// Two programs at once: a board's lock file in DATA/ is held by whoever
// changes the board, and every other program leaves that board alone with
// a Finnish message. Each pair runs as real processes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "common/bbs_id.h"
#include "common/reply_store.h"
#include "platform/cp437.h"
#include "platform/file_io.h"
#include "platform/file_lock.h"
#include "tests/hostile/hostile_support.h"
#include "tests/hostile/lock_holder.h"
#include "tests/support/frame_terminal.h"

namespace kvl::test {
namespace {

using namespace literals;

// The reader in a child process on a memory terminal whose keys come from
// the test one at a time: whenever the reader waits for a key, it says so.
class ReaderProcess {
 public:
  explicit ReaderProcess(const std::function<bool(const std::vector<KeyCode>&, MemoryTerminal*)>& session) {
    int keys[2], waiting[2];
    if (::pipe(keys) != 0 || ::pipe(waiting) != 0) return;
    checks_ = std::make_unique<ChildChecks>();
    pid_ = ::fork();
    if (pid_ == 0) {
      checks_->inChild();
      ::close(keys[1]);
      ::close(waiting[0]);
      PipeTerminal terminal(keys[0], waiting[1]);
      // The keys end only when the test closes them: the reader must have
      // ended before that.
      _exit(checks_->exitStatus(session({}, &terminal) ? 0 : 3));
    }
    ::close(keys[0]);
    ::close(waiting[1]);
    keys_ = keys[1];
    waiting_ = waiting[0];
  }
  ~ReaderProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      checks_->collect();
    }
    ::close(keys_);
    ::close(waiting_);
  }
  // Waits until the reader asks for a key (false when it ended instead).
  bool waitForKeyRead() {
    pollfd p{waiting_, POLLIN, 0};
    if (::poll(&p, 1, 30000) != 1) return false;
    char c;
    return ::read(waiting_, &c, 1) == 1;
  }
  void send(KeyCode key) {
    const int whole = key;
    if (::write(keys_, &whole, sizeof whole) < 0) ADD_FAILURE() << "key not sent";
  }
  // Sends the key once the reader waits for one.
  bool press(KeyCode key) {
    if (!waitForKeyRead()) return false;
    send(key);
    return true;
  }
  int finish() {
    ::close(keys_);
    keys_ = -1;
    int ws = 0;
    checks_->drain();
    ::waitpid(pid_, &ws, 0);
    pid_ = -1;
    checks_->collect();
    return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  }

  class PipeTerminal : public MemoryTerminal {
   public:
    PipeTerminal(int keys, int waiting) : keys_(keys), waiting_(waiting) {}
    int readKey() override {
      if (keysLeft() == 0) {
        char c = 'k';
        if (::write(waiting_, &c, 1) != 1) throw ScriptExhausted();
        fetch(true);
      }
      return MemoryTerminal::readKey();
    }
    bool keyWaiting() override {
      if (keysLeft() == 0) fetch(false);
      return keysLeft() > 0;
    }

   private:
    void fetch(bool block) {
      pollfd p{keys_, POLLIN, 0};
      if (!block && ::poll(&p, 1, 0) != 1) return;
      int key;
      if (::read(keys_, &key, sizeof key) != sizeof key) throw ScriptExhausted();
      pushKey(static_cast<KeyCode>(key));
    }
    int keys_, waiting_;
  };

 private:
  pid_t pid_ = -1;
  int keys_ = -1, waiting_ = -1;
  std::unique_ptr<ChildChecks> checks_;
};

class LockTest : public HostileTest {
 protected:
  void SetUp() override {
    HostileTest::SetUp();
    importGood(packetOf(20, "Vanha", "03-17-1997,21:05:00"));
    data_ = install().path("DATA/");
    lock_ = install().path(boardLockPath("TESTBBS"));
  }
  std::string data_, lock_;
};

TEST_F(LockTest, TheImporterLeavesALockedBoardsPacketInPlace) {
  const std::string ind = readFile(data_ + "TESTBBS.IND");
  putPacket("TESTBBS.QWK", packetOf(3, "Uusi", "03-18-1997,08:00:00").files());
  {
    LockHolder other(lock_);
    ASSERT_TRUE(other.held());
    ProcessResult r = run("kvlavaa");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("toisen ohjelman k\x84yt\x94ss\x84"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Paina jotain"), std::string::npos) << r.out;
    EXPECT_TRUE(fileExists(install().path("PAKETIT/TESTBBS.QWK")));
    EXPECT_EQ(readFile(data_ + "TESTBBS.IND"), ind);
  }
  ProcessResult r = run("kvlavaa");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(fileExists(install().path("PAKETIT/TESTBBS.QWK")));
  EXPECT_EQ(readIndexFile(data_ + "TESTBBS.IND").size(), 23u);
}

TEST_F(LockTest, TheCleanerSkipsALockedBoardAndCompactsTheNext) {
  // A second board beside the locked one.
  QwkPacket other = packetOf(10, "Toinen", "03-17-1997,21:05:00");
  other.doorLine = "0,OTHER";
  putPacket("OTHER.QWK", other.files());
  ASSERT_EQ(run("kvlavaa").status, 0);
  // An unreferenced block at the end of each text file.
  for (const char* id : {"TESTBBS", "OTHER"}) appendToFile(data_ + id + ".MSG", "   9999 01.01.97 00.00\r\n(0:X) Y\r\n");
  const std::string locked = readFile(data_ + "TESTBBS.MSG");
  const std::string otherBefore = readFile(data_ + "OTHER.MSG");
  LockHolder holder(lock_);
  ASSERT_TRUE(holder.held());
  ProcessResult r = run("kvlclean");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("toisen ohjelman k\x84yt\x94ss\x84"), std::string::npos) << r.out;
  EXPECT_EQ(readFile(data_ + "TESTBBS.MSG"), locked);
  EXPECT_LT(readFile(data_ + "OTHER.MSG").size(), otherBefore.size());
}

TEST_F(LockTest, TheReaderMenuRefusesALockedBoardWithANote) {
  const std::string ind = readFile(data_ + "TESTBBS.IND");
  LockHolder other(lock_);
  ASSERT_TRUE(other.held());
  FrameTerminal terminal;
  // Enter on the board, a key for the note, Esc ends the menu.
  EXPECT_TRUE(readerSession({Key::Enter, Key::Right, Key::Esc}, &terminal));
  EXPECT_NE(framesText(terminal).find("toisen ohjelman k\x84yt\x94ss\x84"), std::string::npos);
  EXPECT_EQ(readFile(data_ + "TESTBBS.IND"), ind);
  EXPECT_EQ(terminal.keysLeft(), 0u);
}

TEST_F(LockTest, AnOpenBoardInTheReaderIsLeftAloneByEveryOtherProgram) {
  putPacket("TESTBBS.QWK", packetOf(3, "Uusi", "03-18-1997,08:00:00").files());
  ReaderProcess reader([this](const std::vector<KeyCode>& keys, MemoryTerminal* t) {
    return readerSession(keys, t);
  });
  ASSERT_TRUE(reader.press(Key::Enter));  // the board opens
  ASSERT_TRUE(reader.press(Key::Right));  // reading: the second message
  ASSERT_TRUE(reader.waitForKeyRead());

  // The importer leaves the packet, the cleaner the board, a second reader
  // does not open it.
  ProcessResult imp = run("kvlavaa");
  EXPECT_NE(imp.out.find("toisen ohjelman k\x84yt\x94ss\x84"), std::string::npos) << imp.out;
  EXPECT_TRUE(fileExists(install().path("PAKETIT/TESTBBS.QWK")));
  ProcessResult clean = run("kvlclean");
  EXPECT_NE(clean.out.find("toisen ohjelman k\x84yt\x94ss\x84"), std::string::npos) << clean.out;
  FrameTerminal second;
  const std::string ind = readFile(data_ + "TESTBBS.IND");
  EXPECT_TRUE(readerSession({Key::Enter, Key::Right, Key::Esc}, &second));
  EXPECT_NE(framesText(second).find("toisen ohjelman k\x84yt\x94ss\x84"), std::string::npos);
  EXPECT_EQ(readFile(data_ + "TESTBBS.IND"), ind);

  // The first reader leaves, deleting what it read; then the import goes in.
  reader.send(Key::Esc);
  ASSERT_TRUE(reader.press(Key::Down));
  ASSERT_TRUE(reader.press(Key::Enter));
  ASSERT_TRUE(reader.press(Key::Esc));
  EXPECT_EQ(reader.finish(), 0);
  EXPECT_EQ(readIndexFile(data_ + "TESTBBS.IND").size(), 18u);
  ProcessResult again = run("kvlavaa");
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(readIndexFile(data_ + "TESTBBS.IND").size(), 21u) << again.out;
}

}  // namespace
}  // namespace kvl::test

namespace kvl::test {
namespace {

// The importer and the packer share workDir + "KUVELO$": while one uses it,
// the other must not empty it under it.
TEST_F(LockTest, TheImporterAndThePackerDoNotShareTheWorkDirectoryAtOnce) {
  const std::string ind = readFile(data_ + "TESTBBS.IND");
  putPacket("TESTBBS.QWK", packetOf(3, "Uusi", "03-18-1997,08:00:00").files());
  ReplyTable replies{};
  replies[0] = {ReplyFlag::Saved, "SYSOP", "Kokous", "        ", 0, 0};
  writeFile(install().path("REPLY/TESTBBS.KND"), formatReplyIndex(replies));
  writeFile(install().path("REPLY/TESTBBS.0"), "Hei\r\n");
  {
    LockHolder other(install().path("TMP/KUVELO$.LCK"));
    ASSERT_TRUE(other.held());
    ProcessResult imported = run("kvlavaa");
    EXPECT_EQ(imported.status, 0) << imported.out;
    EXPECT_NE(imported.out.find("on toisen ohjelman k\x84yt\x94ss\x84, paketteja ei avata"), std::string::npos)
        << imported.out;
    EXPECT_TRUE(fileExists(install().path("PAKETIT/TESTBBS.QWK")));
    EXPECT_EQ(readFile(data_ + "TESTBBS.IND"), ind);
    ProcessResult packed = run("kvlvast");
    EXPECT_EQ(packed.status, 0) << packed.out;
    EXPECT_NE(packed.out.find("on toisen ohjelman k\x84yt\x94ss\x84"), std::string::npos) << packed.out;
    EXPECT_FALSE(fileExists(install().path("VASTAUS/TESTBBS.REP")));
  }
  EXPECT_EQ(run("kvlavaa").status, 0);
  EXPECT_FALSE(fileExists(install().path("PAKETIT/TESTBBS.QWK")));
  EXPECT_EQ(run("kvlvast").status, 0);
  EXPECT_TRUE(fileExists(install().path("VASTAUS/TESTBBS.REP")));
  // The lock file is never unlinked: a program that opened it just before
  // would hold its lock on a removed file while the next one locked anew.
  EXPECT_TRUE(fileExists(install().path("TMP/KUVELO$.LCK")));
  {
    LockHolder other(install().path("TMP/KUVELO$.LCK"));
    ASSERT_TRUE(other.held());
    putPacket("TESTBBS.QWK", packetOf(2, "Toinen", "03-19-1997,08:00:00").files());
    ProcessResult imported = run("kvlavaa");
    EXPECT_NE(imported.out.find("paketteja ei avata"), std::string::npos) << imported.out;
  }
}

// A program that has just ended may not have let go of the work directory
// yet (its archiver ends a moment after it): the next one waits a little.
TEST_F(LockTest, AWorkDirectoryLockLetGoWithinASecondIsWaitedFor) {
  putPacket("TESTBBS.QWK", packetOf(3, "Uusi", "03-18-1997,08:00:00").files());
  LockHolder other(install().path("TMP/KUVELO$.LCK"));
  ASSERT_TRUE(other.held());
  std::thread letGo([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.letGo();
  });
  ProcessResult imported = run("kvlavaa");
  letGo.join();
  EXPECT_EQ(imported.status, 0) << imported.out;
  EXPECT_EQ(imported.out.find("paketteja ei avata"), std::string::npos) << imported.out;
  EXPECT_FALSE(fileExists(install().path("PAKETIT/TESTBBS.QWK")));
}

}  // namespace
}  // namespace kvl::test
