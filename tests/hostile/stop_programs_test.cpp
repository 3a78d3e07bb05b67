// kvlavaa and kvlvast sent SIGTERM while their archiver runs (a PKUNZIP or
// PKZIP that waits a second before doing its work), kvlclean while it
// compacts its first board: the packet or board in hand is finished, the
// next ones stay for a later run, the work directory and every temporary
// file are gone, the exit status is 143 and the next run does the rest with
// nothing lost.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <set>

#include "archiver/zip_archive.h"
#include "platform/file_io.h"
#include "tests/hostile/hostile_support.h"
#include "tests/packer/packer_fixture.h"

namespace kvl::test {
namespace {

std::set<std::string> entriesOf(const std::string& dir) {
  const std::vector<std::string> names = entryNames(dir);
  return {names.begin(), names.end()};
}

class ProgramStop : public HostileTest {
 protected:
  // The archiver of the installation is replaced by a script that marks
  // its start, waits a second and then runs the real one.
  void slowArchiver(const std::string& name) {
    const std::string real = install().path(name), moved = install().path(name + ".BIN");
    ASSERT_EQ(::rename(real.c_str(), moved.c_str()), 0);
    writeFile(real, "#!/bin/sh\n: > '" + started() + "'\n/bin/sleep 1\nexec '" + moved + "' \"$@\"\n");
    ASSERT_EQ(::chmod(real.c_str(), 0755), 0);
  }
  std::string started() const { return parent() + "ARCHIVER_STARTED"; }

  // Runs `program` as HostileTest::run does, sends it SIGTERM once the
  // archiver has started and returns its exit status.
  int runAndStop(const std::string& program) {
    ::unlink(started().c_str());
    const std::string path = install().path(program), searchPath = "PATH=" + canaryPath();
    pid_t pid = ::fork();
    if (pid == 0) {
      int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      if (::chdir("/") != 0) _exit(126);
      ::setenv("LC_ALL", "C", 1);
      ::putenv(const_cast<char*>(searchPath.c_str()));
      ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 200 && !fileExists(started()); ++i) {
      timespec t{0, 50'000'000};
      ::nanosleep(&t, nullptr);
    }
    EXPECT_TRUE(fileExists(started())) << program << " never started its archiver";
    ::kill(pid, SIGTERM);
    int ws = 0;
    ::waitpid(pid, &ws, 0);
    return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  }
};

TEST_F(ProgramStop, KvlavaaFinishesThePacketInHandAndLeavesTheNextForTheNextRun) {
  QwkPacket first = packetOf(30, "Eka", "03-17-1997,21:05:00");
  first.doorLine = "0,AAABBS";
  putPacket("AAABBS.QWK", first.files());
  putPacket("TESTBBS.QWK", packetOf(40, "Toka", "03-17-1997,21:05:00").files());
  slowArchiver("PKUNZIP");

  EXPECT_EQ(runAndStop("kvlavaa"), 143);
  // One packet was taken whole; the other waits untouched in PAKETIT/.
  const std::set<std::string> left = entriesOf(install().path("PAKETIT/"));
  ASSERT_EQ(left.size(), 1u);
  const std::string done = *left.begin() == "AAABBS.QWK" ? "TESTBBS" : "AAABBS";
  const std::size_t doneCount = done == "AAABBS" ? 30 : 40;
  EXPECT_EQ(readIndexFile(dataFile(done + ".IND")).size(), doneCount);
  expectBaseConsistent(install().path("DATA/"), done);
  EXPECT_FALSE(fileExists(dataFile((done == "AAABBS" ? "TESTBBS" : "AAABBS") + std::string(".IND"))));
  EXPECT_EQ(hiddenCount(install().path("DATA/")), 0);
  const std::set<std::string> workAfterStop = entriesOf(install().path("TMP/"));

  ProcessResult next = run("kvlavaa");
  EXPECT_EQ(next.status, 0) << next.out;
  EXPECT_TRUE(entriesOf(install().path("PAKETIT/")).empty());
  EXPECT_EQ(subjects(readIndexFile(dataFile("AAABBS.IND"))).size(), 30u);
  EXPECT_EQ(subjects(readIndexFile(dataFile("TESTBBS.IND"))).size(), 40u);
  expectBaseConsistent(install().path("DATA/"), "AAABBS");
  expectBaseConsistent(install().path("DATA/"), "TESTBBS");
  // The stopped run left its work directory as a whole run does.
  EXPECT_EQ(workAfterStop, entriesOf(install().path("TMP/")));
  EXPECT_EQ(hiddenCount(install().path("DATA/")), 0);
  EXPECT_EQ(canaryLog(), "");
}

TEST_F(ProgramStop, KvlvastFinishesTheBoardInHandAndLeavesTheNextForTheNextRun) {
  writeStore(install(), "AAA", "Eka BBS", "Aino", {{0, 1, 1, "Sysop", "Eka", "        ", "Ensimm\x84inen\r\n"}});
  writeStore(install(), "BBB", "Toka BBS", "Bertta", {{0, 1, 1, "Sysop", "Toka", "        ", "Toinen\r\n"}});
  const std::string storeA = readFile(install().path("REPLY/AAA.KND"));
  const std::string storeB = readFile(install().path("REPLY/BBB.KND"));
  slowArchiver("PKZIP");

  EXPECT_EQ(runAndStop("kvlvast"), 143);
  // One reply packet made whole, with its store digest beside it; nothing
  // for the other board.
  const std::set<std::string> written = entriesOf(install().path("VASTAUS/"));
  ASSERT_EQ(written.size(), 2u);
  std::set<std::string> packets;
  for (const std::string& name : written)
    if (name.size() > 4 && name.substr(name.size() - 4) == ".REP") packets.insert(name);
  ASSERT_EQ(packets.size(), 1u);
  const std::string done = packets.begin()->substr(0, 3);
  EXPECT_EQ(written, (std::set<std::string>{done + ".REP", done + ".SUM"}));
  std::vector<ZipMember> members;
  ASSERT_TRUE(readZip(install().path("VASTAUS/" + *packets.begin()), members));
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].name, done + ".MSG");
  // The stores stay for the next run, and the work directory is gone.
  EXPECT_EQ(readFile(install().path("REPLY/AAA.KND")), storeA);
  EXPECT_EQ(readFile(install().path("REPLY/BBB.KND")), storeB);
  const std::set<std::string> workAfterStop = entriesOf(install().path("TMP/"));
  EXPECT_EQ(hiddenCount(install().path("VASTAUS/")), 0);

  ProcessResult next = run("kvlvast");
  EXPECT_EQ(next.status, 0) << next.out;
  EXPECT_EQ(entriesOf(install().path("VASTAUS/")), (std::set<std::string>{"AAA.REP", "AAA.SUM", "BBB.REP", "BBB.SUM"}));
  for (const std::string id : {"AAA", "BBB"}) {
    members.clear();
    ASSERT_TRUE(readZip(install().path("VASTAUS/" + id + ".REP"), members)) << id;
    ASSERT_EQ(members.size(), 1u) << id;
    const ReplyFile packet = parseReplyFile(members[0].bytes);
    EXPECT_EQ(packet.replies.size(), 1u) << id;
  }
  EXPECT_EQ(workAfterStop, entriesOf(install().path("TMP/")));
  EXPECT_EQ(canaryLog(), "");
}

// kvlclean is sent SIGTERM as soon as it says it has started: boards large
// enough that the first is still being compacted when the signal comes.
TEST_F(ProgramStop, KvlcleanFinishesTheBoardInHandAndLeavesTheRestForTheNextRun) {
  const std::vector<std::string> ids = {"AAA", "BBB", "CCC"};
  std::map<std::string, std::vector<std::string>> keptSubjects;
  std::map<std::string, std::string> msgBefore;
  for (const std::string& id : ids) {
    Board board;
    board.id = id;
    for (int m = 0; m < 600; ++m) board.add(1 + m / 200).body.assign(60, std::string(70, 'x'));
    // Every other text is dead: compaction leaves it out.
    board.indexOrder.emplace();
    for (int m = 0; m < 600; m += 2) board.indexOrder->push_back(m);
    board.write(install().path(""));
    keptSubjects[id] = subjects(readIndexFile(dataFile(id + ".IND")));
    msgBefore[id] = readFile(dataFile(id + ".MSG"));
  }

  const SignalWhenShown stop{"odota", SIGTERM};
  const ProcessResult stopped = runProcess({install().path("kvlclean")}, {}, "/", {"PATH=" + canaryPath()}, 60, &stop);
  EXPECT_EQ(stopped.status, 143) << stopped.out;

  // Each board is either compacted whole or as it was; at least one waits.
  int compacted = 0;
  for (const std::string& id : ids) {
    expectBaseConsistent(install().path("DATA/"), id);
    EXPECT_EQ(subjects(readIndexFile(dataFile(id + ".IND"))), keptSubjects[id]) << id;
    const std::string msg = readFile(dataFile(id + ".MSG"));
    if (msg != msgBefore[id]) {
      ++compacted;
      EXPECT_LT(msg.size(), msgBefore[id].size()) << id;
    }
  }
  EXPECT_LT(compacted, 3) << "the stop came after every board";
  EXPECT_EQ(hiddenCount(install().path("DATA/")), 0);
  for (const std::string& name : entriesOf(install().path("DATA/"))) {
    const std::string ext = name.substr(name.find('.') + 1);
    EXPECT_TRUE(ext == "MSG" || ext == "IND" || ext == "BBS" || ext == "INF" || ext == "LCK") << name;
  }

  ProcessResult next = run("kvlclean");
  EXPECT_EQ(next.status, 0) << next.out;
  for (const std::string& id : ids) {
    expectBaseConsistent(install().path("DATA/"), id);
    EXPECT_EQ(subjects(readIndexFile(dataFile(id + ".IND"))), keptSubjects[id]) << id;
    EXPECT_LT(readFile(dataFile(id + ".MSG")).size(), msgBefore[id].size()) << id;
  }
  EXPECT_EQ(canaryLog(), "");
}

}  // namespace
}  // namespace kvl::test
