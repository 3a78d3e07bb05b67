// A board from the real importer read in the reader and imported again:
// what the reader writes back is what the next import carries on.
#include <unistd.h>

#include "reader/reading_loop.h"
#include "reader_fixture.h"
#include "tests/support/qwk_packet.h"

namespace kvl::test {
namespace {

// The first text line carries the subject, so a test can tell from the viewer which message is
// open: "Viesti B1" is B1.
QwkMessage message(int conference, const std::string& subject, bool personal = false) {
  QwkMessage m;
  m.conference = conference;
  m.subject = subject;
  m.personal = personal;
  if (personal) m.to = "KALLE KOEKANIN";
  m.lines = {"Viesti " + subject, "toinen rivi"};
  return m;
}

class ImportCycle : public ::testing::Test {
 protected:
  void SetUp() override {
    install.writeIni();
    char buf[4096];
    oldDir = ::getcwd(buf, sizeof buf) ? buf : "/";
    ASSERT_EQ(::chdir(install.dir().c_str()), 0);
    // The list takes the session by reference and the session then gets plain pointers to list and
    // viewer, so all three are members that live as long as the fixture.
    session = std::make_unique<ReaderSession>(screen);
    list = std::make_unique<MessageList>(screen, *session);
    viewer = std::make_unique<MessageViewer>(screen);
    session->list = list.get();
    session->viewer = viewer.get();
    session->currentBbsId = "TESTBBS";
  }
  void TearDown() override {
    // The working directory belongs to the whole process, so it has to be put back for the tests
    // that follow.
    if (::chdir(oldDir.c_str()) != 0) ADD_FAILURE();
  }
  void import(const QwkPacket& p) {
    ASSERT_TRUE(writeQwkZip(install.path("PAKETIT/TESTBBS.QWK"), p.files()));
    ProcessResult r = install.run("kvlavaa");
    ASSERT_EQ(r.status, 0) << r.out;
  }
  // Every area's firstIndex and totalCount name its run in the index.
  void expectConsistent() {
    std::vector<MessageEntry> index = readIndex(install.path("DATA/TESTBBS.IND"));
    std::string bbs = readFile(install.path("DATA/TESTBBS.BBS"));
    long sum = 0;
    for (const auto& [k, line] : areaLines(bbs)) {
      long v[6];
      ASSERT_EQ(std::sscanf(line.c_str(), "%ld %ld %ld %ld %ld %ld", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 6);
      sum += v[1];
      // v[1] is the area's count and v[5] the index of its first entry. Each entry in that run
      // must have k as its area, and FirstInArea may stand on the first one only.
      for (long i = v[5]; i < v[5] + v[1]; ++i) {
        ASSERT_LT(i, static_cast<long>(index.size())) << line;
        EXPECT_EQ(index[static_cast<std::size_t>(i)].area, k) << line;
        EXPECT_EQ((index[static_cast<std::size_t>(i)].flags & MessageFlag::FirstInArea) != 0, i == v[5]) << line;
      }
    }
    // The counts must add up to the whole index, which finds entries that belong to no area's run.
    EXPECT_EQ(sum, static_cast<long>(index.size()));
  }

  TempInstall install{{"kvlavaa", "PKUNZIP"}};
  std::string oldDir;
  MemoryTerminal terminal;
  Screen screen{terminal};
  std::unique_ptr<ReaderSession> session;
  std::unique_ptr<MessageList> list;
  std::unique_ptr<MessageViewer> viewer;
};

TEST_F(ImportCycle, MarksAndDeletionsSurviveTheNextImport) {
  QwkPacket first;
  first.conferences = {{0, "Yleinen"}, {3, "Kolmas"}};
  first.messages = {message(0, "A1"), message(0, "A2", true), message(0, "A3"), message(0, "A4"),
                    message(3, "B1"), message(3, "B2")};
  import(first);
  expectConsistent();

  // A1 and A2 read, A2 marked, A3 deleted, A4 shown; then "kaikki luetut".
  terminal.pushKeys({Key::Right, Key::F7, Key::Right, Key::Del, Key::Esc, Key::Down, Key::Enter});
  ASSERT_EQ(readingLoop(*session), ReadingLoopResult::Ended);
  EXPECT_EQ(terminal.keysLeft(), 0u);
  expectConsistent();
  std::vector<MessageEntry> index = readIndex(install.path("DATA/TESTBBS.IND"));
  // Of the six messages A2, B1 and B2 are left. FirstInArea, which stood on A1 after the import,
  // is now on A2, and the area's run still begins at index 0.
  ASSERT_EQ(index.size(), 3u);
  EXPECT_EQ(std::string(fieldText(index[0].subject)).substr(0, 2), "A2");
  EXPECT_EQ(index[0].flags, MessageFlag::Present | MessageFlag::Read | MessageFlag::MarkF7 | MessageFlag::Personal | MessageFlag::FirstInArea);
  EXPECT_EQ(areaLines(readFile(install.path("DATA/TESTBBS.BBS")))[0], "0 1 0 1 1 0 Yleinen");

  QwkPacket second = first;
  second.packetTime = "03-18-1997,21:05:00";
  second.messages = {message(0, "A5"), message(3, "B3")};
  import(second);
  expectConsistent();
  index = readIndex(install.path("DATA/TESTBBS.IND"));
  ASSERT_EQ(index.size(), 5u);
  std::vector<std::string> subjects;
  for (const MessageEntry& e : index) subjects.push_back(std::string(fieldText(e.subject)).substr(0, 2));
  // A5 goes to the end of its own area, not of the index, so B1 moves from index 1 to 2 and the
  // first index of Kolmas has to follow.
  EXPECT_EQ(subjects, (std::vector<std::string>{"A2", "A5", "B1", "B2", "B3"}));
  EXPECT_TRUE(index[0].flags & MessageFlag::MarkF7);
  EXPECT_TRUE(index[0].flags & MessageFlag::Read);
  // A5 raises the second and third numbers by one each; the run still starts at index 0.
  EXPECT_EQ(areaLines(readFile(install.path("DATA/TESTBBS.BBS")))[0], "0 2 1 1 1 0 Yleinen");

  // The reader opens the new board where the importer left it.
  terminal.pushKeys({Key::Plus, Key::Esc, Key::Enter});
  ASSERT_EQ(readingLoop(*session), ReadingLoopResult::Ended);
  // Plus moves on to the area Kolmas, whose first message B1 stands at index 2, behind A2 and A5.
  EXPECT_EQ(session->current, 2);
  EXPECT_EQ(viewer->lines[0], "Viesti B1");
  EXPECT_EQ(viewer->areaTitle, "Kolmas");
  expectConsistent();
}

}  // namespace
}  // namespace kvl::test
