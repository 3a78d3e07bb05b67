/*
 * Checks how a board's area file (.BBS) and index (.IND) are loaded into the session, how reading,
 * marking and deleting messages changes flags and counters there, and what the write-back leaves
 * on disk. A typical test builds a board in memory, lets load() write and load it, changes entries
 * of the shared session and compares the files byte for byte. Tests that need an odd file put it
 * in place after the board is written, because writing the board replaces it. Others stop the
 * write-back with a file size limit or a failing rename and expect both old files whole.
 */
#include "reader/loaded_bbs.h"

#include <sys/resource.h>

#include <csignal>

#include "platform/cp437.h"

#include "reader/packet_update.h"
#include "reader_fixture.h"
#include "tests/support/large_board.h"

namespace kvl::test {
namespace {

using namespace literals;

class LoadedBbsTest : public ReaderTest {
 protected:
  void writeBbs(const std::string& text) { writeFile(dataFile(".BBS"), text); }
  // Writes the board's files first, so anything a test put in .BBS or .IND before this call is
  // lost. A failing ASSERT returns from load() only; the calling test goes on with whatever was
  // loaded.
  void load() {
    board.write(dir);
    ASSERT_EQ(loadAreas(*session), LoadAreasResult::Loaded);
    ASSERT_EQ(loadIndex(board.id, *list), LoadIndexResult::Loaded);
  }
};

TEST_F(LoadedBbsTest, AreaLinesGiveStateCountersAndNames) {
  area(3).state = AreaState::Defined;  // left from an earlier board
  // An area line holds the number, the total, unread, personal and marked counts, the index of the
  // first message and last the name, which may contain blanks. Area 5 has nothing after its first
  // index, so its name is empty. The closing 6 is the number of messages, 4 + 2 + 0.
  writeBbs(crlfLines({"3", "", "", "0 4 1 0 0 0 Yleinen", "1 2 2 1 1 4 Kaksi sanaa ja vielä pitkä nimi"_cp.str(), "5 0 0 0 0 6 ", "6"}));
  ASSERT_EQ(loadAreas(*session), LoadAreasResult::Loaded);
  EXPECT_EQ(area(3).state, AreaState::None);
  EXPECT_EQ(area(0).state, AreaState::Defined);
  EXPECT_EQ(area(0).name, "Yleinen");
  EXPECT_EQ(area(0).totalCount, 4);
  EXPECT_EQ(area(0).unreadCount, 1);
  EXPECT_EQ(area(1).personalCount, 1);
  EXPECT_EQ(area(1).markedCount, 1);
  EXPECT_EQ(area(1).firstIndex, 4);
  EXPECT_EQ(area(1).name, "Kaksi sanaa ja vielä pitk"_cp.str());  // 25 characters
  EXPECT_EQ(area(5).state, AreaState::Defined);
  EXPECT_EQ(area(5).name, "");
  EXPECT_EQ(area(5).firstIndex, 6);
}

TEST_F(LoadedBbsTest, AreaNumberOutsideTableIsSkippedWithItsLine) {
  // The count of 4 includes the lines that get skipped: 32768 and -1 lie outside the table but
  // still use up their turn, so 32767 is read as the fourth area line.
  writeBbs(crlfLines({"4", "", "", "32768 4 1 0 0 0 Liian suuri", "7 2 0 0 0 0 Seitsemän"_cp.str(),
                      "-1 1 1 1 1 1 Negatiivinen", "32767 1 1 0 0 2 Suurin", "6"}));
  ASSERT_EQ(loadAreas(*session), LoadAreasResult::Loaded);
  std::vector<int> present;
  for (const AreaTable::Entry& a : session->areas)
    if (a.record.state) present.push_back(a.number);
  EXPECT_EQ(present, (std::vector<int>{7, 32767}));
  EXPECT_EQ(area(7).name, "Seitsemän"_cp.str());
  EXPECT_EQ(area(32767).name, "Suurin");
}

// One area file that must be refused. The name becomes the last part of the test's name, so it has
// to be unique and made of letters, digits or underscores.
struct BadAreaFile {
  const char* name;
  const char* contents;  // null: no file
};

class LoadAreasRefuses : public LoadedBbsTest, public ::testing::WithParamInterface<BadAreaFile> {};

TEST_P(LoadAreasRefuses, WithResult3) {
  if (GetParam().contents) writeBbs(GetParam().contents);
  EXPECT_EQ(loadAreas(*session), LoadAreasResult::Unreadable);
}

// CountNegative has a well-formed area line after its header, and EndsAfterCount has a usable
// count with nothing behind it, so a check of the count alone or of the lines alone does not pass
// every case.
INSTANTIATE_TEST_SUITE_P(Cases, LoadAreasRefuses,
                         ::testing::Values(BadAreaFile{"Missing", nullptr}, BadAreaFile{"Empty", ""},
                                           BadAreaFile{"CountZero", "0\r\n\r\n\r\n0\r\n"},
                                           BadAreaFile{"CountNegative", "-2\r\n\r\n\r\n1 1 1 1 1 1 A\r\n"},
                                           BadAreaFile{"NotANumber", "kolme\r\n\r\n\r\n"},
                                           BadAreaFile{"EndsAfterCount", "3\r\n"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(LoadedBbsTest, IndexKeepsRecordsWithoutBodyLines) {
  board.add(1, 3);
  board.add(1, 0);
  board.add(1, 2);
  board.write(dir);
  std::string ind = readFile(dataFile(".IND"));
  // A record with a negative line count and a truncated last one.
  MessageEntry odd = board.entries[2];
  odd.lineCount = -4;
  // The odd record becomes the fourth. The 50 bytes after it are less than one record, which takes
  // 93 (1860 bytes for 20), so they are not counted: 3 + 1 = 4.
  std::string bytes = ind + encodeIndex(&odd, 1) + std::string(50, 'x');
  writeFile(dataFile(".IND"), bytes);
  ASSERT_EQ(loadIndex(board.id, *list), LoadIndexResult::Loaded);
  EXPECT_EQ(session->messageCount, 4);
  EXPECT_EQ(list->countText, "4");
  // Line counts of zero and below are kept as they are. Dropping such a record would move the ones
  // after it away from the indexes the area file refers to.
  EXPECT_EQ(entry(1).lineCount, 0);
  EXPECT_EQ(entry(3).lineCount, -4);
  EXPECT_EQ(entry(2).lineCount, 2);
}

TEST_F(LoadedBbsTest, IndexStopsAtAMillionRecords) {
  LargeBoard big;
  big.id = board.id;
  // Five records more than the table takes. Loading still succeeds, and the surplus is left out,
  // so the last entry has index 999999.
  big.messages = MaxMessages + 5;
  big.ownBlocks = false;
  ASSERT_TRUE(writeLargeBoard(dir, big));
  ASSERT_EQ(loadIndex(board.id, *list), LoadIndexResult::Loaded);
  EXPECT_EQ(session->messageCount, MaxMessages);
  EXPECT_EQ(list->countText, "1000000");
  EXPECT_EQ(entry(MaxMessages - 1).area, 10);
}

// The bits of `bits` in order, for comparing two finders.
std::vector<int> setBits(const MessageBits& bits) {
  std::vector<int> out;
  // nextFrom(i) gives the first set bit at i or later and a negative number when there is none,
  // which ends the loop. Asking from i + 1 keeps it from finding the same bit again.
  for (int i = bits.nextFrom(0); i >= 0; i = bits.nextFrom(i + 1)) out.push_back(i);
  return out;
}

// A board large enough to be decoded in slices on several threads: every
// record comes out whole (each slice's edges too), the finder matches one
// built over the table afterwards, and an area of 1000 or more is seen
// in the last slice alone.
TEST_F(LoadedBbsTest, LargeIndexIsDecodedWholeInEverySlice) {
  constexpr int Records = 200003;
  for (const bool wideLast : {false, true}) {
    SCOPED_TRACE(wideLast);
    std::vector<MessageEntry> written(Records);
    for (int i = 0; i < Records; ++i) {
      MessageEntry& e = written[static_cast<std::size_t>(i)];
      // The product wraps modulo 2 to the 32nd, which is well defined for unsigned, and makes
      // flags and subjects differ between neighbours, so a record decoded into the wrong place
      // shows up.
      const unsigned r = static_cast<unsigned>(i) * 2654435761u;
      e.flags = static_cast<std::uint8_t>(r >> 24);
      e.flags2 = static_cast<std::uint8_t>(r >> 16);
      setField(e.from, "L\x84hett\x84j\x84 " + std::to_string(i));
      // Exactly 25 characters fill the whole field, the case in which a missing terminator at
      // index 25 would be noticed.
      setField(e.to, std::string(25, static_cast<char>('A' + i % 26)));
      setField(e.subject, "Aihe " + std::to_string(r));
      setField(e.date, "24.12.26");
      // Areas run from 0 to 998, so no record reaches 1000 unless the second pass changes the very
      // last one.
      e.area = static_cast<std::int16_t>(i % 999);
      e.msgOffset = i * 300;
      e.lineCount = static_cast<std::int16_t>(i % 40);
    }
    if (wideLast) written.back().area = 1000;
    const std::string bytes = encodeIndex(written);
    writeFile(dataFile(".IND"), bytes);
    ASSERT_EQ(loadIndex(board.id, *list), LoadIndexResult::Loaded);
    ASSERT_EQ(session->messageCount, Records);
    // EXPECT_TRUE instead of EXPECT_EQ: a mismatch would otherwise print two strings of over 18
    // million bytes.
    EXPECT_TRUE(encodeIndex(session->messages.data(), Records) == bytes);
    for (const MessageEntry& e : session->messages)
      ASSERT_TRUE(e.from[25] == 0 && e.to[25] == 0 && e.subject[25] == 0 && e.date[8] == 0);
    EXPECT_EQ(list->wideAreas, wideLast);
    MessageFinder expected;
    expected.build(written.data(), Records);
    EXPECT_EQ(setBits(session->finder.firstInArea), setBits(expected.firstInArea));
    EXPECT_EQ(setBits(session->finder.unread), setBits(expected.unread));
    EXPECT_EQ(setBits(session->finder.personal), setBits(expected.personal));
  }
}

TEST_F(LoadedBbsTest, MissingIndexEmptiesTheTable) {
  board.add(0, 1);
  board.write(dir);
  // The table is filled first, so the zeros expected below come from the failed load and not from
  // a fresh session.
  ASSERT_EQ(loadIndex(board.id, *list), LoadIndexResult::Loaded);
  session->current = 0;
  ::unlink(dataFile(".IND").c_str());
  EXPECT_EQ(loadIndex(board.id, *list), LoadIndexResult::Unreadable);
  EXPECT_EQ(session->messageCount, 0);
  EXPECT_EQ(list->countText, "0");
}

TEST_F(LoadedBbsTest, UnchangedBoardIsWrittenBackAsItWas) {
  // Read, unread, personal, marked and private messages in three areas with gaps between their
  // numbers: a flag or counter lost on the way through the session would change the bytes written.
  board.add(0, 2, MessageFlag::Present | MessageFlag::Read);
  board.add(0, 1);
  board.add(3, 1, MessageFlag::Present | MessageFlag::Personal | MessageFlag::MarkF7 | MessageFlag::Read);
  board.add(12, 4, MessageFlag::Present | MessageFlag::Private);
  load();
  const std::string ind = readFile(dataFile(".IND"));
  const std::string bbs = readFile(dataFile(".BBS"));
  EXPECT_EQ(writeBack(*session), WriteBackResult::Written);
  EXPECT_EQ(readFile(dataFile(".IND")), ind);
  EXPECT_EQ(readFile(dataFile(".BBS")), bbs);
  EXPECT_EQ(entryNames(dir + "DATA").size(), 4u) << "no staged file left behind";
}

TEST_F(LoadedBbsTest, WriteBackMakesFirstInAreaAndFirstIndexFollowTheTable) {
  // Area 0 has records 0 and 1, area 7 has 2 and 3, area 9 has 4 and 5. Deleting 2, 3 and 4 leaves
  // 0, 1 and 5, and the last of these becomes record 2.
  board.add(0, 1, MessageFlag::Present | MessageFlag::Read);
  board.add(0, 1, MessageFlag::Present | MessageFlag::Read);
  board.add(7, 1, MessageFlag::Present | MessageFlag::Read);
  board.add(7, 1, MessageFlag::Present | MessageFlag::Read | MessageFlag::Personal);
  board.add(9, 1, MessageFlag::Present | MessageFlag::Read);
  board.add(9, 1, MessageFlag::Present | MessageFlag::Read);
  load();
  // Every message of area 7 and the first of area 9 go.
  deleteShown(*session, entry(2));
  deleteShown(*session, entry(3));
  deleteShown(*session, entry(4));
  ASSERT_EQ(writeBack(*session), WriteBackResult::Written);

  std::vector<MessageEntry> written = readIndex(dataFile(".IND"));
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[0].flags, MessageFlag::Present | MessageFlag::Read | MessageFlag::FirstInArea);
  EXPECT_EQ(written[1].flags, MessageFlag::Present | MessageFlag::Read);
  EXPECT_EQ(written[2].flags, MessageFlag::Present | MessageFlag::Read | MessageFlag::FirstInArea);
  EXPECT_EQ(written[2].area, 9);
  std::vector<MessageEntry> expected = {board.entries[0], board.entries[1], board.entries[5]};
  // Record 5 was the second of area 9. With record 4 gone it is the first, so its flag is the one
  // difference from the records as they were built.
  expected[2].flags |= MessageFlag::FirstInArea;
  EXPECT_EQ(readFile(dataFile(".IND")), encodeIndex(expected));

  // Area 7 keeps its line with zero counters and its first index 2. Area 9 goes from 4 to 2, where
  // its remaining message now stands. The closing 3 counts the records written.
  EXPECT_EQ(readFile(dataFile(".BBS")), crlfLines({"3", "", "", "0 2 0 0 0 0 Alue0", "7 0 0 0 0 2 Alue7",
                                                   "9 1 0 0 0 2 Alue9", "3"}));
}

TEST_F(LoadedBbsTest, EmptiedBoardLeavesEmptyIndexAndZeroTotals) {
  board.add(2, 1);
  board.add(2, 1, MessageFlag::Present | MessageFlag::Personal);
  board.add(4, 1);
  load();
  applyPacketUpdate(*session, UpdateChoice::AllMessages);
  ASSERT_EQ(writeBack(*session), WriteBackResult::Written);
  EXPECT_EQ(readFile(dataFile(".IND")), "");
  // Emptied areas keep their lines and names. Area 4 still has first index 2, the place its
  // message had before the update.
  EXPECT_EQ(readFile(dataFile(".BBS")), crlfLines({"2", "", "", "2 0 0 0 0 0 Alue2", "4 0 0 0 0 2 Alue4", "0"}));
}

// A size limit makes one of the staged files fail to be written.
class FileSizeLimit {
 public:
  // The limit holds for the whole process, so an object should live only around the write-back; a
  // longer file written by the test itself meanwhile would fail too.
  explicit FileSizeLimit(rlim_t bytes) {
    // Going past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write returns an error instead, and the write-back can report it. This must come
    // before the limit is lowered.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit l = old_;
    // Only the soft limit is lowered; the hard limit stays, so the destructor can raise the soft
    // one again without privileges.
    l.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &l);
  }
  // The limit goes back up before the handler is restored, so the low limit never meets the
  // signal's default action.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit old_{};
  void (*previousHandler_)(int);
};

// A write-back stopped by a file size limit of 1000 bytes, in the index or
// in the area file: the result names the file, and both files stay whole.
struct UnwritableCase {
  const char* name;
  int messages;   // in area 1; 20 make 1860 bytes of index
  int longAreas;  // from area 100 on; 100 make 3 kB of area lines
  WriteBackResult result;
};

// GoogleTest finds this overload by the argument's namespace and prints the case by name instead
// of as raw bytes.
void PrintTo(const UnwritableCase& c, std::ostream* out) { *out << c.name; }

class WriteBackStopped : public LoadedBbsTest, public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(WriteBackStopped, LeavesBothFiles) {
  // With the first message deleted, IndexFile has 19 records left, 19 x 93 = 1767 bytes, past the
  // limit of 1000. AreaFile has one record of 93 bytes, which fits, so there the area lines are
  // what fails.
  const UnwritableCase& c = GetParam();
  for (int k = 100; k < 100 + c.longAreas; ++k) board.areas[k] = "Pitkahko alueen nimi";
  for (int i = 0; i < c.messages; ++i) board.add(1, 1);
  load();
  const std::string ind = readFile(dataFile(".IND"));
  const std::string bbs = readFile(dataFile(".BBS"));
  // Without a change the new files would equal the old ones, and the comparison below could not
  // tell whether they had been replaced.
  deleteShown(*session, entry(0));
  WriteBackResult result;
  {
    FileSizeLimit limit(1000);
    result = writeBack(*session);
  }
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(readFile(dataFile(".IND")), ind);
  EXPECT_EQ(readFile(dataFile(".BBS")), bbs);
  EXPECT_EQ(entryNames(dir + "DATA").size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Files, WriteBackStopped,
                         ::testing::Values(UnwritableCase{"IndexFile", 20, 0, WriteBackResult::IndexNotWritten},
                                           UnwritableCase{"AreaFile", 2, 100, WriteBackResult::AreaFileNotWritten}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(LoadedBbsTest, AreaCountWrittenIsTheNumberOfAreaLines) {
  board.add(1, 1);
  board.write(dir);
  // Replaces the board's own area file. Area 1 comes twice and 32768 is outside the table, so the
  // 3 read here must not be carried over: one line is written, and the count is 1.
  writeFile(dataFile(".BBS"), crlfLines({"3", "", "", "1 1 1 0 0 0 Yksi", "1 1 1 0 0 0 Yksi", "32768 0 0 0 0 0 X", "1"}));
  ASSERT_EQ(loadAreas(*session), LoadAreasResult::Loaded);
  ASSERT_EQ(loadIndex(board.id, *list), LoadIndexResult::Loaded);
  ASSERT_EQ(writeBack(*session), WriteBackResult::Written);
  EXPECT_EQ(readFile(dataFile(".BBS")), crlfLines({"1", "", "", "1 1 1 0 0 0 Yksi", "1"}));
}

TEST_F(LoadedBbsTest, AreaWithoutItsLineGetsCountersFromItsRecords) {
  board.add(1, 1, MessageFlag::Present | MessageFlag::Read);
  board.add(2, 1, MessageFlag::Present | MessageFlag::Personal);
  board.add(2, 1, MessageFlag::Present | MessageFlag::Read | MessageFlag::MarkF7);
  board.add(2, 1, MessageFlag::Present | MessageFlag::Read);
  board.write(dir);
  // What an earlier board left in area 2's record must not be written.
  area(2) = AreaRecord{};
  area(2).unreadCount = 57;
  area(2).personalCount = 9;
  area(2).markedCount = 4;
  // Only area 1 has a line here, while three of the four index records belong to area 2.
  writeFile(dataFile(".BBS"), crlfLines({"1", "", "", "1 1 0 0 0 0 Yksi", "4"}));
  ASSERT_EQ(loadAreas(*session), LoadAreasResult::Loaded);
  ASSERT_EQ(loadIndex(board.id, *list), LoadIndexResult::Loaded);
  markRead(*session, entry(1));
  // Without the Present bit the record counts as deleted, though no counter was adjusted for it as
  // deleteShown would do.
  entry(3).flags = MessageFlag::Read;  // deleted
  ASSERT_EQ(writeBack(*session), WriteBackResult::Written);
  // Area 2 is counted from records 1 and 2: total 2, unread 0 since record 1 was marked read,
  // personal 1 from record 1, marked 1 from record 2, first index 1. Its name is unknown, so the
  // line ends in a blank.
  EXPECT_EQ(readFile(dataFile(".BBS")), crlfLines({"2", "", "", "1 1 0 0 0 0 Yksi", "2 2 0 1 1 1 ", "3"}));
}

struct CounterCase {
  const char* name;
  std::uint8_t flags;
  int total, unread, personal, marked;  // changes from Del
};

class DeleteCounters : public LoadedBbsTest, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(DeleteCounters, FollowTheFlags) {
  const CounterCase& c = GetParam();
  board.add(5, 1, c.flags);
  board.add(5, 1);
  load();
  // A copy, since deleteShown changes the area's record in place and the counts from before are
  // needed afterwards.
  AreaRecord before = area(5);
  deleteShown(*session, entry(0));
  EXPECT_EQ(area(5).totalCount, before.totalCount + c.total);
  EXPECT_EQ(area(5).unreadCount, before.unreadCount + c.unread);
  EXPECT_EQ(area(5).personalCount, before.personalCount + c.personal);
  EXPECT_EQ(area(5).markedCount, before.markedCount + c.marked);
  // Present, Personal, Private, Replied and both marks are cleared. Read stays, and so does
  // FirstInArea, which this message has as the first of area 5.
  EXPECT_EQ(entry(0).flags, MessageFlag::Read | MessageFlag::FirstInArea);
  // A second Del of the same message does nothing.
  deleteShown(*session, entry(0));
  EXPECT_EQ(area(5).totalCount, before.totalCount + c.total);
}

// MarkF7 is the mark that counts as marked; MarkF8, Replied and Private change the total alone.
// All three messages are read, so the unread count stays the same.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteCounters,
    ::testing::Values(CounterCase{"Plain", MessageFlag::Present | MessageFlag::Read, -1, 0, 0, 0},
                      CounterCase{"PersonalMarked", MessageFlag::Present | MessageFlag::Read | MessageFlag::Personal | MessageFlag::MarkF7, -1, 0, -1, -1},
                      CounterCase{"MarkF8Replied", MessageFlag::Present | MessageFlag::Read | MessageFlag::MarkF8 | MessageFlag::Replied | MessageFlag::Private, -1, 0, 0, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(LoadedBbsTest, OutOfTableAreaChangesNoCounter) {
  board.add(1, 1, MessageFlag::Present | MessageFlag::Read);
  load();
  // No area line gives 4000, so there are no counters to adjust. The flags must change all the
  // same: the delete also clears the mark set just before it.
  entry(0).area = 4000;
  toggleMarkF7(*session, entry(0));
  deleteShown(*session, entry(0));
  EXPECT_EQ(entry(0).flags, MessageFlag::Read | MessageFlag::FirstInArea);
  EXPECT_EQ(writeBack(*session), WriteBackResult::Written);
}

}  // namespace
}  // namespace kvl::test

#include "tests/platform/rename_fault.h"

namespace kvl::test {
namespace {

// The write-back renames its index and area file as one change: a rename
// failing for either leaves both old and nothing beside them.
TEST_F(LoadedBbsTest, RenameFailingForEitherFileLeavesBothOld) {
  board.add(1, 1);
  board.add(1, 1);
  for (const char* failing : {".IND", ".BBS"}) {
    SCOPED_TRACE(failing);
    // Writes the board anew, so the second pass also starts from two messages.
    load();
    const std::string ind = readFile(dataFile(".IND"));
    const std::string bbs = readFile(dataFile(".BBS"));
    deleteShown(*session, entry(0));
    WriteBackResult result;
    {
      // The fault lasts to the end of the inner block. One failed rename proves that the
      // write-back got as far as this file; otherwise unchanged files would show nothing.
      RenameFaultOn fault(failing);
      result = writeBack(*session);
      EXPECT_EQ(fault.failed(), 1);
    }
    EXPECT_NE(result, WriteBackResult::Written);
    EXPECT_EQ(readFile(dataFile(".IND")), ind);
    EXPECT_EQ(readFile(dataFile(".BBS")), bbs);
    EXPECT_EQ(entryNames(dir + "DATA").size(), 4u);
  }
}

}  // namespace
}  // namespace kvl::test
