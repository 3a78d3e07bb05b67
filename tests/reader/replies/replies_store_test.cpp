// The reply store across openings of a board: the index and text files
// after leaving, the found-packet box and both of its answers.
#include <gtest/gtest.h>

#include "board_fixture.h"
#include "common/reply_store.h"
#include "platform/cp437.h"
#include "platform/dir_search.h"
#include "platform/file_io.h"
#include "reader/commands.h"
#include "reader/replies/replies.h"
#include "tests/platform/rename_fault.h"
#include "tests/support/temp_install.h"
#include "toolkit/colours.h"
#include "toolkit/keys.h"

namespace kvl::test {
namespace {

using namespace kvl::literals;

class StoreTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    defineArea(3, "Kysymykset");
    defineArea(12, "Yleinen");
    addMessage("SYSOP", "ALL", "Kokous", 12, {"Tervetuloa kokoukseen.", "", "  >> vanha lainaus"});
  }
  std::string index() const { return readFile(dir + "REPLY/TESTBBS.KND"); }

  // Two replies as a user writes them: F5 with the editor, then a new
  // private message to area 3 with a typed recipient and subject.
  void writeTwoReplies() {
    openReplyStore(session);
    terminal.pushKeys({Key::F11, Key::F10});
    ASSERT_TRUE(replyToMessage(session));
    terminal.pushKeys({Key::F2, Key::Del});
    terminal.pushText("Pekka");
    terminal.pushKey(Key::F3);
    terminal.pushText("Kysymys");
    terminal.pushKeys({Key::F4, Key::Enter, Key::F5, Key::F11, Key::F10});
    newMessage(session);
    ASSERT_EQ(session.replyCount, 2);
    closeReplyStore(session);
  }
};

const std::string TwoRepliesIndex = "2\r\n0 1 12 0 " + E3 + padded("SYSOP", 25) + E3 + padded("Kokous", 25) + E3 +
                                    "   1234 \r\n1 3 3 0 " + E3 + "Pekka" + E3 + "Kysymys" + E3 + "        \r\n";

TEST_F(StoreTest, LeavingTheBoardWritesTheIndexAndTheTextsByteForByte) {
  writeTwoReplies();
  EXPECT_EQ(index(), TwoRepliesIndex);
  EXPECT_EQ(readFile(dir + "REPLY/TESTBBS.0"), ">Tervetuloa kokoukseen.\r\n\r\n>  >> vanha lainaus\r\nUusi rivi\r\n");
  EXPECT_EQ(readFile(dir + "REPLY/TESTBBS.1"), "Uusi rivi\r\n");
  EXPECT_EQ(session.replyCount, 0);
  EXPECT_EQ(usedSlots(session.replyTable), 0);
}

TEST_F(StoreTest, NoIndexMeansNoBoxAndNoFileWrittenOnClose) {
  openReplyStore(session);
  EXPECT_TRUE(terminal.keyRows.empty());
  EXPECT_EQ(session.replyCount, 0);
  closeReplyStore(session);
  EXPECT_TRUE(findFiles(dir + "REPLY", "*.*").empty());
}

TEST_F(StoreTest, AnotherBoardOpenedLaterStartsEmpty) {
  writeTwoReplies();
  terminal.pushKey(Key::Enter);
  openReplyStore(session);
  ASSERT_EQ(session.replyCount, 2);
  closeReplyStore(session);
  std::size_t framesBefore = terminal.keyRows.size();
  session.currentBbsId = "MUU";
  openReplyStore(session);
  EXPECT_EQ(session.replyCount, 0);
  EXPECT_EQ(usedSlots(session.replyTable), 0);
  EXPECT_EQ(findFreeSlot(session), 0);
  EXPECT_EQ(terminal.keyRows.size(), framesBefore);  // no box
}

TEST_F(StoreTest, FoundPacketBoxShowsSixRepliesAndAQuotedPreview) {
  std::string idx = "8\r\n";
  for (int i = 0; i < 8; ++i)
    idx += std::to_string(i) + " 1 12 0 " + E3 + "Nimi" + std::to_string(i) + E3 + "Aihe" + std::to_string(i) + E3 +
           "        \r\n";
  writeFile(dir + "REPLY/TESTBBS.KND", idx);
  std::string longLine(60, 'x');
  writeFile(dir + "REPLY/TESTBBS.0",
            crlfLines({">eka", ">>toka", "kolmas", "    >viides", "   >neljäs"_cp.str(), longLine, "seitsemas"}));
  // Esc does nothing in the box; Enter answers with item 0.
  terminal.pushKeys({Key::Esc, Key::Enter});
  openReplyStore(session);
  ASSERT_EQ(terminal.keyRows.size(), 2u);
  const auto& f = terminal.keyRows[1];
  const auto& c = terminal.keyCells[1];
  // Window rows 3-23, columns 12-68, green.
  EXPECT_EQ(c[2][11].bg, Colour::Green);
  EXPECT_EQ(c[22][67].bg, Colour::Green);
  EXPECT_EQ(c[2][10].bg, Colour::Black);
  EXPECT_EQ(f[3].substr(27, 24), "Löytynyt vastauspaketti:"_cp.str());
  EXPECT_EQ(c[3][27].fg, Colour::Magenta);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(f[5 + i].substr(12, 5), "Nimi" + std::to_string(i));
    EXPECT_EQ(f[5 + i].substr(40, 5), "Aihe" + std::to_string(i));
    EXPECT_EQ(c[5 + i][12].fg, Colour::White);
  }
  EXPECT_EQ(f[11].substr(11, 57), padded("", 57));
  const char* preview[] = {">eka", ">>toka", "kolmas", "    >viides"};
  const int colour[] = {Colour::White,     Colour::White, Colour::LightGray,
                        Colour::LightGray, Colour::White, Colour::LightGray};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(f[12 + i].substr(12, 11), padded(preview[i], 11));
  EXPECT_EQ(f[16].substr(12, 10), "   >neljäs"_cp.str());
  EXPECT_EQ(f[17].substr(12, 56), std::string(54, 'x') + "  ");
  EXPECT_EQ(f[18].substr(12, 9), padded("", 9));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(c[12 + i][12].fg, colour[i]) << "line " << i;
  // The two answers at column 4, row 19 of the window; item 0 selected.
  EXPECT_EQ(f[20].substr(14, 38), "Vastauspakettia ei ole vielä lähetetty"_cp.str());
  EXPECT_EQ(f[21].substr(14, 30), "Vastauspaketti on jo lähetetty"_cp.str());
  EXPECT_EQ(c[20][14].bg, Colour::Magenta);
  EXPECT_EQ(c[21][14].bg, Colour::Cyan);
  EXPECT_EQ(screen.windowTop(), 1);
  EXPECT_EQ(screen.windowRight(), 80);
  EXPECT_EQ(session.replyCount, 8);
}

TEST_F(StoreTest, NotYetSentLoadsTheStoreAndClosingRewritesTheSameIndex) {
  writeTwoReplies();
  terminal.pushKey(Key::Enter);
  openReplyStore(session);
  EXPECT_EQ(session.replyCount, 2);
  EXPECT_EQ(session.replyTable[0].flags, ReplyFlag::Saved);
  EXPECT_EQ(session.replyTable[1].flags, ReplyFlag::Saved | ReplyFlag::Private);
  EXPECT_EQ(session.replyTable[1].to, "Pekka");
  EXPECT_EQ(findFreeSlot(session), 2);
  writeFile(dir + "REPLY/TESTBBS.KND", "");  // closing must write it anew
  closeReplyStore(session);
  EXPECT_EQ(index(), TwoRepliesIndex);
}

TEST_F(StoreTest, AlreadySentDeletesEveryFileOfTheBoardAndNothingElse) {
  writeTwoReplies();
  writeFile(dir + "REPLY/TESTBBS.TXT", "muu\r\n");
  writeFile(dir + "REPLY/MUU.KND", "1\r\n");
  writeFile(dir + "REPLY/TESTBBSX.1", "ei\r\n");
  terminal.pushKeys({Key::Down, Key::Enter});
  openReplyStore(session);
  EXPECT_EQ(session.replyCount, 0);
  EXPECT_EQ(findFiles(dir + "REPLY", "*.*"), (std::vector<std::string>{"MUU.KND", "TESTBBSX.1"}));
  closeReplyStore(session);
  EXPECT_FALSE(fileExists(dir + "REPLY/TESTBBS.KND"));
}

// A reply text no index record names never went into a packet (its index
// was never written): no answer deletes it, and the board's next opening
// offers it as a new message with its text, the index written at once.
TEST_F(StoreTest, TextNoRecordNamesBecomesANewMessage) {
  for (int answer : {0, 1}) {
    SCOPED_TRACE(answer == 0 ? "not yet sent" : "already sent");
    for (const std::string& f : findFiles(dir + "REPLY", "*.*")) removeFile(dir + "REPLY/" + f);
    writeTwoReplies();
    writeFile(dir + "REPLY/TESTBBS.17", "vanha\r\n");
    writeFile(dir + "REPLY/TESTBBS.017", "ei paikka\r\n");
    terminal.keyRows.clear();
    if (answer == 1) terminal.pushKey(Key::Down);
    terminal.pushKeys({Key::Enter, 'x'});
    openReplyStore(session);
    EXPECT_EQ(session.replyCount, answer == 0 ? 3 : 1);
    const ReplyEntry& e = session.replyTable[17];
    EXPECT_EQ(e.flags, ReplyFlag::Saved);
    EXPECT_EQ(e.to, "ALL");
    EXPECT_EQ(e.subject, "");
    EXPECT_EQ(e.reference, "        ");
    EXPECT_EQ(e.area, 3);  // the board's first
    EXPECT_EQ(readFile(dir + "REPLY/TESTBBS.17"), "vanha\r\n");
    EXPECT_NE(index().find("17 1 3 0 " + E3 + "ALL" + E3 + E3 + "        \r\n"), std::string::npos) << index();
    EXPECT_EQ(index().substr(0, 3), answer == 0 ? "3\r\n" : "1\r\n");
    // Told over the last row at the next key.
    session.note.readKey();
    EXPECT_EQ(terminal.keyRows.back()[24],
              padded(" Tallentamaton vastaus löytyi: uusi viesti, paikka 17, muokkaa: Shift-F5"_cp.str(), 80));
    closeReplyStore(session);
  }
}

TEST_F(StoreTest, BoxWithoutTheFirstTextFileShowsOnlyTheReplies) {
  // Flags 2 (private, Saved not set) load as 3.
  writeFile(dir + "REPLY/TESTBBS.KND", "1\r\n4 2 12 0 " + E3 + "Anna" + E3 + "Asia" + E3 + "        \r\n");
  terminal.pushKey(Key::Enter);
  openReplyStore(session);
  const auto& f = terminal.keyRows[0];
  EXPECT_EQ(f[5].substr(12, 4), "Anna");
  for (int r = 12; r < 18; ++r) EXPECT_EQ(f[r].substr(11, 57), padded("", 57));
  EXPECT_EQ(session.replyCount, 1);
  EXPECT_EQ(session.replyTable[4].flags, ReplyFlag::Saved | ReplyFlag::Private);
  EXPECT_EQ(findFreeSlot(session), 0);
}

TEST_F(StoreTest, BoxShowsAStrayCarriageReturnAsOneCell) {
  writeFile(dir + "REPLY/TESTBBS.KND", "1\r\n0 1 12 0 " + E3 + "Anna" + E3 + "Asia" + E3 + "        \r\n");
  writeFile(dir + "REPLY/TESTBBS.0", "ab\rcd\r\n");
  terminal.pushKey(Key::Enter);
  openReplyStore(session);
  const auto& f = terminal.keyRows[0];
  EXPECT_EQ(f[12].substr(11, 8), " ab\rcd  ");
  EXPECT_EQ(f[5].substr(11, 6), " Anna ");
}

TEST_F(StoreTest, IndexThatCannotBeWrittenLosesNothingElse) {
  openReplyStore(session);
  terminal.pushKey(Key::F10);
  ASSERT_TRUE(replyToMessage(session));
  ASSERT_EQ(::rename("REPLY", "REPLY.MOVED"), 0);
  // Told, with the choice; Esc leaves without the index.
  terminal.keyRows.clear();
  terminal.pushKey(Key::Esc);
  closeReplyStore(session);
  ASSERT_EQ(terminal.keyRows.size(), 1u);
  EXPECT_EQ(terminal.keyRows[0][24],
            padded(" Tallennus ei onnistu: REPLY/TESTBBS.KND. Enter yrittää uudelleen, Esc poistuu"_cp.str(), 80));
  EXPECT_FALSE(fileExists(dir + "REPLY/TESTBBS.KND"));
  EXPECT_TRUE(fileExists(dir + "REPLY.MOVED/TESTBBS.0"));
}

}  // namespace
}  // namespace kvl::test

namespace kvl::test {
namespace {

using namespace kvl::literals;

class AcceptedReplyTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    defineArea(12, "Yleinen");
    addMessage("SYSOP", "ALL", "Kokous", 12, {"Tervetuloa kokoukseen."});
    openReplyStore(session);
  }
  std::string index() const { return readFile(dir + "REPLY/TESTBBS.KND"); }
  // The last row as it stood when key `k` was read, text and colours.
  void expectNote(std::size_t k, const std::string& text) {
    ASSERT_LT(k, terminal.keyRows.size());
    EXPECT_EQ(terminal.keyRows[k][24], padded(text, 80));
    for (int c = 1; c <= 80; ++c) {
      EXPECT_EQ(terminal.keyCells[k][24][c - 1].fg, Colour::NoteText) << c;
      EXPECT_EQ(terminal.keyCells[k][24][c - 1].bg, Colour::NoteBackground) << c;
    }
  }
};

// F10 writes the index at once: a reader stopped later keeps the reply.
TEST_F(AcceptedReplyTest, F10WritesTheIndexAtOnce) {
  terminal.pushKey(Key::F10);
  ASSERT_TRUE(replyToMessage(session));
  EXPECT_NE(index().find("SYSOP"), std::string::npos);
  EXPECT_FALSE(session.note.pending());
  terminal.pushKey(Key::F10);
  newMessage(session);
  EXPECT_EQ(index().substr(0, 3), "2\r\n");
}

// An index that cannot be written at F10 is told; the reply stays in the
// table and is written when the board is left.
TEST_F(AcceptedReplyTest, IndexThatCannotBeWrittenAtF10IsToldAndWrittenAtTheClose) {
  {
    RenameFaultOn fault(".KND");
    terminal.pushKey(Key::F10);
    ASSERT_TRUE(replyToMessage(session));
    EXPECT_EQ(fault.failed(), 1);
  }
  EXPECT_FALSE(fileExists(dir + "REPLY/TESTBBS.KND"));
  EXPECT_EQ(session.replyTable[0].flags, ReplyFlag::Saved);
  EXPECT_EQ(session.replyCount, 1);
  terminal.keyRows.clear();
  terminal.keyCells.clear();
  terminal.pushKey('x');
  session.note.readKey();
  expectNote(0, " Tallennus ei onnistu: REPLY/TESTBBS.KND. Uusi yritys, kun poistut BBS:ltä"_cp.str());
  EXPECT_EQ(hiddenCount(dir + "REPLY/"), 0);
  closeReplyStore(session);
  EXPECT_NE(index().find("SYSOP"), std::string::npos);
}

// Left without the index, the reply's text stays and comes back as a new
// message at the next opening of the board.
TEST_F(AcceptedReplyTest, ReplyLeftWithoutItsIndexComesBackAtTheNextOpening) {
  {
    RenameFaultOn fault(".KND");
    terminal.pushKeys({Key::F10, Key::Enter, Key::Esc});
    ASSERT_TRUE(replyToMessage(session));
    closeReplyStore(session);  // told twice: Enter tries again, Esc leaves
    EXPECT_EQ(fault.failed(), 3);
  }
  EXPECT_FALSE(fileExists(dir + "REPLY/TESTBBS.KND"));
  const std::string text = readFile(dir + "REPLY/TESTBBS.0");
  EXPECT_EQ(text, ">Tervetuloa kokoukseen.\r\n");
  openReplyStore(session);
  EXPECT_EQ(session.replyCount, 1);
  EXPECT_EQ(session.replyTable[0].to, "ALL");
  EXPECT_EQ(readFile(dir + "REPLY/TESTBBS.0"), text);
  EXPECT_EQ(index().substr(0, 3), "1\r\n");
}

// A quote that cannot be written leaves no older text of the slot and is told.
TEST_F(AcceptedReplyTest, QuoteThatCannotBeWrittenIsTold) {
  writeFile(dir + "REPLY/TESTBBS.0", "vanha teksti\r\n");
  session.replyTable = ReplyTable{};  // the old text's slot is free
  RenameFaultOn fault("TESTBBS.0");
  terminal.keyRows.clear();
  terminal.keyCells.clear();
  terminal.pushKey(Key::Esc);
  EXPECT_FALSE(replyToMessage(session));
  EXPECT_FALSE(fileExists(dir + "REPLY/TESTBBS.0"));
  // The composer's first key wait shows it.
  expectNote(0, " Tallennus ei onnistu: REPLY/TESTBBS.0");
}

}  // namespace
}  // namespace kvl::test
