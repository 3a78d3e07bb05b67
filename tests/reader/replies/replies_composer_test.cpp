// F5, Ins and Shift-F5 driven key by key on the in-memory terminal.
#include <gtest/gtest.h>

#include "board_fixture.h"
#include "common/reply_store.h"
#include "platform/cp437.h"
#include "platform/dir_search.h"
#include "platform/file_io.h"
#include "reader/commands.h"
#include "reader/replies/replies.h"
#include "toolkit/keys.h"

namespace kvl::test {
namespace {

using namespace kvl::literals;

class ComposerTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    defineArea(12, "Yleinen");
    addMessage("SYSOP", "ALL", "Kokous", 12, {"Hei kaikki", "", "Kokous on huomenna."}, MessageFlag::Present | MessageFlag::Read | MessageFlag::Private);
  }
  std::string index() const { return readFile(dir + "REPLY/TESTBBS.KND"); }
};

struct PrivacyCase {
  std::vector<KeyCode> keys;
  const char* label;
  int labelColour;
  const char* flags;
};

TEST_F(ComposerTest, ReplyToPrivateMessageStartsPrivateAndF5MakesItPublic) {
  const PrivacyCase cases[] = {
      {{Key::F10}, "(F5) YKSITYINEN", 4, "3"},
      {{Key::F5, Key::F10}, "(F5) JULKINEN  ", 14, "1"},
      {{Key::F5, Key::F5, Key::F10}, "(F5) YKSITYINEN", 4, "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    session.replyTable = ReplyTable{};
    session.replyCount = 0;
    terminal.keyRows.clear();
    for (KeyCode k : c.keys) terminal.pushKey(k);
    ASSERT_TRUE(replyToMessage(session));
    EXPECT_EQ(session.replyCount, 1);
    // The first frame: the composer as it opened.
    EXPECT_EQ(terminal.keyRows.front()[1].substr(41, 15), "(F5) YKSITYINEN");
    EXPECT_EQ(at(2, 42, 15), c.label);
    EXPECT_EQ(screen.cell(2, 42).fg, c.labelColour);
    EXPECT_EQ(screen.cell(2, 42).bg, Colour::Black);
    closeReplyStore(session);
    EXPECT_EQ(index(), "1\r\n0 " + std::string(c.flags) + " 12 0 " + E3 + padded("SYSOP", 25) + E3 +
                           padded("Kokous", 25) + E3 + "   1234 \r\n");
  }
}

TEST_F(ComposerTest, ComposerScreenHoldsItsLabelsFieldsAndQuotedText) {
  terminal.pushKey(Key::Esc);
  replyToMessage(session);
  const auto& f = terminal.keyRows.front();
  EXPECT_EQ(f[0].substr(0, 12), "F2 - Kenelle");
  EXPECT_EQ(f[1].substr(0, 9), "F3 - Aihe");
  EXPECT_EQ(f[2].substr(0, 9), "F4 - Alue");
  EXPECT_EQ(f[0].substr(58, 11), "Vastaus # 0");
  EXPECT_EQ(f[1].substr(58, 22), "F11 - Viestin muokkaus");
  EXPECT_EQ(f[2].substr(58, 12), "F10 - Valmis");
  EXPECT_EQ(f[2].substr(14, 10), "12 Yleinen");
  EXPECT_EQ(f[0].substr(14, 25), padded("SYSOP", 25));
  EXPECT_EQ(f[1].substr(14, 25), padded("Kokous", 25));
  // Fields without the focus are blue; the text view starts on row 4.
  EXPECT_EQ(terminal.keyCells.front()[0][14].bg, Colour::Blue);
  EXPECT_EQ(f[3], padded(">Hei kaikki", 80));
  EXPECT_EQ(f[4], padded("", 80));
  EXPECT_EQ(f[5], padded(">Kokous on huomenna.", 80));
  EXPECT_EQ(terminal.keyCells.front()[3][0].fg, Colour::White);
  // The last row names the Alt keys that stand for the function keys.
  EXPECT_EQ(f[24], padded("Alt-2 Kenelle  Alt-3 Aihe  Alt-4 Alue  Alt-5 (F5)  Alt-T Muokkaus  Alt-0 Valmis", 80));
  EXPECT_EQ(terminal.keyCells.front()[24][0].fg, Colour::Cyan);
}

TEST_F(ComposerTest, EscKeepsTheSlotFreeForTheNextReply) {
  terminal.pushKey(Key::Esc);
  EXPECT_FALSE(replyToMessage(session));
  EXPECT_EQ(session.replyCount, 0);
  EXPECT_EQ(session.replyTable[0].flags, 0);
  EXPECT_EQ(findFreeSlot(session), 0);
  // The dropped reply's quote goes with it: left there, the next opening
  // would offer it as a reply to send.
  EXPECT_FALSE(fileExists(dir + "REPLY/TESTBBS.0"));

  terminal.pushKey(Key::F10);
  newMessage(session);
  EXPECT_EQ(session.replyCount, 1);
  EXPECT_EQ(session.replyTable[0].flags, ReplyFlag::Saved);
  EXPECT_FALSE(fileExists(dir + "REPLY/TESTBBS.0"));
  closeReplyStore(session);
  EXPECT_EQ(index(), "1\r\n0 1 12 0 " + E3 + "ALL" + E3 + E3 + "        \r\n");
}

TEST_F(ComposerTest, NewMessageDefaults) {
  terminal.pushKey(Key::F10);
  newMessage(session);
  const auto& f = terminal.keyRows.front();
  EXPECT_EQ(f[0].substr(14, 25), padded("ALL", 25));
  EXPECT_EQ(f[1].substr(14, 25), padded("", 25));
  EXPECT_EQ(f[1].substr(41, 15), "(F5) JULKINEN  ");
  EXPECT_EQ(terminal.keyCells.front()[1][41].fg, Colour::Yellow);
  EXPECT_EQ(f[14].substr(19, 33), "Paina F11 kirjoittaaksesi viestin");
  EXPECT_EQ(terminal.keyCells.front()[14][19].fg, Colour::White);
  EXPECT_EQ(terminal.keyCells.front()[14][19].bg, Colour::Black);
  const ReplyEntry& e = session.replyTable[0];
  EXPECT_EQ(e.flags, ReplyFlag::Saved);
  EXPECT_EQ(e.to, "ALL");
  EXPECT_EQ(e.subject, "");
  EXPECT_EQ(e.reference, "        ");
  EXPECT_EQ(e.area, 12);
}

// A reply dropped with Esc is not brought back as a reply to send when
// the board is opened again.
TEST_F(ComposerTest, ReplyDroppedWithEscIsNotOfferedAtTheNextOpening) {
  terminal.pushKey(Key::Esc);
  EXPECT_FALSE(replyToMessage(session));
  closeReplyStore(session);
  openReplyStore(session);
  EXPECT_EQ(session.replyCount, 0);
  EXPECT_EQ(findFreeSlot(session), 0);
  EXPECT_TRUE(findFiles(dir + "REPLY", "TESTBBS.*").empty());
}

TEST_F(ComposerTest, QuotesALongLineWrappedAndKeepsEmptyLinesEmpty) {
  session.messageCount = 0;
  board.messages.clear();
  std::string longLine;
  for (int i = 0; i < 100; ++i) longLine += static_cast<char>('0' + i % 10);
  std::string words;
  for (int i = 0; i < 30; ++i) words += "sana ";  // 150 characters
  addMessage("Matti", "ALL", "Pitkä"_cp.str(), 12, {longLine, "", "   ", "ä >x"_cp.str(), words});
  terminal.pushKey(Key::F10);  // accepted, so that its text stays to be read
  replyToMessage(session);
  // At the quote's width of 78: no blank, so 78 characters; with blanks,
  // after the last one in the first 78, every row with its ">".
  EXPECT_EQ(readFile(dir + "REPLY/TESTBBS.0"),
            ">" + longLine.substr(0, 78) + "\r\n>" + longLine.substr(78) + "\r\n\r\n>   \r\n>" + "ä >x"_cp.str() +
                "\r\n>" + words.substr(0, 75) + "\r\n>" + words.substr(75) + "\r\n");
}

TEST_F(ComposerTest, QuoteLeavesOutKludgeAndLongHeaderLines) {
  session.messageCount = 0;
  board.messages.clear();
  addMessage("Matti", "ALL", "Aihe", 12,
             {"Aihe: Aihe joka on paljon pitempi kuin kentt\x84", "@MSGID: 1:2/3 abc", "To: Kaikki",
              "Hei,", "\x01Via: x", "Aihe: keskell\x84 on teksti\x84", "@TZ: teksti\x84 sekin"});
  terminal.pushKey(Key::F10);  // accepted, so that its text stays to be read
  replyToMessage(session);
  const std::string quote = readFile(dir + "REPLY/TESTBBS.0");
  // The long subject goes to the top as the line a board reads back.
  EXPECT_EQ(quote, "Subject: Aihe joka on paljon pitempi kuin kentt\x84\r\n>Hei,\r\n>Aihe: keskell\x84 on teksti\x84\r\n"
                   ">@TZ: teksti\x84 sekin\r\n");
}

TEST_F(ComposerTest, FullSenderAndSubjectGoAtTheTopUnlessTheirFieldChanges) {
  const std::string from = "Matti Meik\x84l\x84inen Pitk\x84nimisest\x84 Suvusta";
  const std::string subject = "Kokous ensi viikon torstaina kello viisi iltap\x84iv\x84ll\x84 " + std::string(60, 'x');
  const std::string toLine = "To: " + from + "\r\n";
  const std::string subjectLine = "Subject: " + subject.substr(0, 70) + "\r\n";  // cut to 79
  struct Case {
    std::vector<KeyCode> keys;
    std::string top;  // what stays above the quote after F10
    const char* what;
  } cases[] = {
      {{Key::F10}, toLine + subjectLine, "both left as filled in"},
      {{Key::F3, Key::Backspace, Key::F10}, toLine, "subject changed"},
      {{Key::F2, Key::Del, Key::F10}, subjectLine, "addressee changed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    session.messageCount = 0;
    board.messages.clear();
    session.replyTable = ReplyTable{};
    session.replyCount = 0;
    addMessage(from.substr(0, 25), "ALL", subject.substr(0, 25), 12,
               {"L\x84hett\x84j\x84: " + from, "Aihe: " + subject, "Hei,"});
    for (KeyCode k : c.keys) terminal.pushKey(k);
    ASSERT_TRUE(replyToMessage(session));
    EXPECT_EQ(terminal.keysLeft(), 0u);
    EXPECT_EQ(readFile(dir + "REPLY/TESTBBS.0"), c.top + ">Hei,\r\n");
  }
}

TEST_F(ComposerTest, QuoteHoldsTheLinesAsTheViewerHoldsThem) {
  session.messageCount = 0;
  board.messages.clear();
  addMessage("Matti", "ALL", "Aihe", 12, {"eka\rrivi", "toka"});
  // A second line without its closing parenthesis still ends at its line end.
  std::string stored = readFile(dir + "DATA/TESTBBS.MSG");
  stored.replace(stored.find(") "), 2, "  ");
  writeFile(dir + "DATA/TESTBBS.MSG", stored);
  terminal.pushKey(Key::F10);  // accepted, so that its text stays to be read
  replyToMessage(session);
  EXPECT_EQ(readFile(dir + "REPLY/TESTBBS.0"), ">eka rivi\r\n>toka\r\n");
  EXPECT_EQ(session.replyTable[0].reference, "   1234 ");
}

// The quote holds the lines as the viewer shows them: tabs as blanks to
// the next multiple of 8 of the message line, then broken at the quote's
// width; every line of a long message is quoted.
TEST_F(ComposerTest, QuoteShowsTabsAsBlanksAndHoldsEveryLine) {
  session.messageCount = 0;
  board.messages.clear();
  std::vector<std::string> lines = {"Nimi:\tarvo", "\t\tsisennetty", std::string(75, 'w') + "\tloppu"};
  for (int i = 4; i <= 2000; ++i) lines.push_back("Rivi " + std::to_string(i));
  addMessage("Matti", "ALL", "Aihe", 12, lines);
  terminal.pushKey(Key::F10);  // accepted, so that its text stays to be read
  replyToMessage(session);
  std::string want = ">Nimi:   arvo\r\n>" + std::string(16, ' ') + "sisennetty\r\n>" + std::string(75, 'w') +
                     "   \r\n>  loppu\r\n";
  for (int i = 4; i <= 2000; ++i) want += ">Rivi " + std::to_string(i) + "\r\n";
  EXPECT_EQ(readFile(dir + "REPLY/TESTBBS.0"), want);
}

TEST_F(ComposerTest, AreaListOffersEveryAreaOfTheBoard) {
  session.areas[12].state = 0;
  defineArea(0, "Nolla");
  defineArea(3, "Kolme");
  defineArea(7, "Seitsemän"_cp.str());
  defineArea(150, "Korkea");
  defineArea(2001, "Verkko");
  defineArea(32767, "Viimeinen");
  session.messageCount = 0;
  board.messages.clear();
  addMessage("Liisa", "ALL", "Aihe", 2001, {"teksti"});
  // The reply stays in area 2001 when the list is left with Esc.
  terminal.pushKeys({Key::F4, Key::Esc, Key::F10});
  ASSERT_TRUE(replyToMessage(session));
  EXPECT_EQ(terminal.keyRows[0][2].substr(14, 12), "2001 Verkko ");
  const auto& list = terminal.keyRows[1];
  const std::string rows[] = {"0 Nolla", "3 Kolme", "7 " + "Seitsemän"_cp.str(), "150 Korkea", "2001 Verkko",
                              "32767 Viimeinen", ""};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(list[static_cast<std::size_t>(2 + i)].substr(14, 30), padded(rows[i], 30)) << i;
  EXPECT_EQ(session.replyTable[0].area, 2001);

  // The second row is area 3; the row is rewritten with 30 blanks after it.
  closeReplyStore(session);
  terminal.keyRows.clear();
  terminal.pushKeys({Key::F4, Key::Down, Key::Enter, Key::F10});
  ASSERT_TRUE(replyToMessage(session));
  EXPECT_EQ(session.replyTable[0].area, 3);
  EXPECT_EQ(terminal.keyRows[3][2].substr(14, 38), padded("3 Kolme", 38));
  EXPECT_EQ(terminal.keyCells[3][2][14].fg, Colour::White);

  // The last row is the highest number.
  closeReplyStore(session);
  terminal.pushKeys({Key::F4, Key::PgDn, Key::Enter, Key::F10});
  ASSERT_TRUE(replyToMessage(session));
  EXPECT_EQ(session.replyTable[0].area, 32767);
}

TEST_F(ComposerTest, AreaChosenWithF4StaysWhenAnExistingReplyIsLeftWithEsc) {
  defineArea(3, "Kolme");
  terminal.pushKey(Key::F10);
  ASSERT_TRUE(replyToMessage(session));
  // Shift-F5: the one stored reply, F4 to area 3, then Esc.
  terminal.pushKeys({Key::Enter, Key::F4, Key::Enter, Key::Esc});
  editReply(session);
  EXPECT_EQ(session.replyTable[0].area, 3);
  EXPECT_EQ(session.replyTable[0].flags, ReplyFlag::Saved | ReplyFlag::Private);
  EXPECT_EQ(session.replyCount, 1);
}

TEST_F(ComposerTest, FieldsRefuseThe26thCharacterAndTheSeparatorByte) {
  terminal.pushKeys({Key::F2, Key::Del});
  terminal.pushText(std::string(26, 'A'));
  terminal.pushKey(Key::F3);
  terminal.pushText("ab\xe3" "c");
  terminal.pushKey(Key::F10);
  newMessage(session);
  EXPECT_EQ(session.replyTable[0].to, std::string(25, 'A'));
  EXPECT_EQ(session.replyTable[0].subject, "abc");
  ASSERT_EQ(terminal.tones().size(), 2u);
  EXPECT_EQ(terminal.tones()[0], std::make_pair(880u, 2u));
  EXPECT_EQ(terminal.tones()[1], std::make_pair(880u, 2u));
}

TEST_F(ComposerTest, FocusMovesBetweenFieldsAndF4LeavesNoFieldTakingKeys) {
  defineArea(3, "Kolme");
  terminal.pushKeys({Key::F2, 'x', Key::F3, 'y', Key::F4, Key::Esc, 'z', Key::F2, 'w', Key::F10});
  newMessage(session);
  EXPECT_EQ(session.replyTable[0].to, "ALLxw");
  EXPECT_EQ(session.replyTable[0].subject, "y");
  // After F2 the recipient field is magenta with the cursor shown in it.
  const auto& afterF2 = terminal.keyCells[1];
  EXPECT_EQ(afterF2[0][14].bg, Colour::Magenta);
  EXPECT_EQ(afterF2[1][14].bg, Colour::Blue);
  // After F4 and the list, neither field has the focus.
  EXPECT_EQ(terminal.keyCells[6][0][14].bg, Colour::Blue);
  EXPECT_EQ(terminal.keyCells[6][1][14].bg, Colour::Blue);
  // Leaving with a field focused hides the cursor for the reading screen.
  EXPECT_EQ(screen.cursorShape(), CursorHidden);
}

TEST_F(ComposerTest, PromptIsRedrawnAfterTheAreaListUntilTheEditorWritesTheText) {
  defineArea(3, "Kolme");
  terminal.pushKeys({Key::F4, Key::Esc, Key::F11, Key::F4, Key::Esc, Key::F10});
  newMessage(session);
  // After the list: rows 4-24 of columns 15-46 cleared and the prompt back.
  const auto& afterList = terminal.keyRows[2];
  for (int r = 3; r < 24; ++r) {
    if (r == 14) continue;
    EXPECT_EQ(afterList[r].substr(14, 32), padded("", 32)) << "row " << r + 1;
  }
  EXPECT_EQ(afterList[14].substr(19, 33), "Paina F11 kirjoittaaksesi viestin");
  // The fake editor wrote a line: the view shows it, also after F4.
  EXPECT_EQ(terminal.suspends(), 1);
  EXPECT_EQ(terminal.resumes(), 1);
  EXPECT_EQ(terminal.keyRows[3][3], padded("Uusi rivi", 80));
  EXPECT_EQ(terminal.keyRows[5][3], padded("Uusi rivi", 80));
  EXPECT_EQ(terminal.keyRows[5][14], padded("", 80));
  EXPECT_EQ(screen.cursorShape(), CursorHidden);
  EXPECT_EQ(readFile(dir + "REPLY/TESTBBS.0"), "Uusi rivi\r\n");
  EXPECT_TRUE(terminal.tones().empty());
}

TEST_F(ComposerTest, EditorThatCannotRunSoundsTheShortToneAndSaysWhy) {
  const std::pair<const char*, std::string> cases[] = {
      {"", " Editoria ei ole asetettu (KUVELO.INI, rivi 6)"_cp.str()},
      {"/nonexistent/editor", " Editoria ei voi käynnistää (127): /nonexistent/editor '"_cp.str()}};
  for (const auto& [editor, note] : cases) {
    SCOPED_TRACE(editor);
    session.config.editorCommand = editor;
    terminal.clearTones();
    terminal.keyRows.clear();
    terminal.pushKeys({Key::F11, Key::Esc});
    newMessage(session);
    ASSERT_EQ(terminal.tones().size(), 1u);
    EXPECT_EQ(terminal.tones()[0], std::make_pair(880u, 1u));
    EXPECT_EQ(terminal.keyRows[1][14].substr(19, 33), "Paina F11 kirjoittaaksesi viestin");
    // Over the last row until the next key.
    EXPECT_EQ(terminal.keyRows[1][24].substr(0, note.size()), note);
    EXPECT_EQ(terminal.keyRows[0][24].find("Editoria"), std::string::npos);
  }
}

TEST_F(ComposerTest, EditorGetsTheQuotedPathAsItsLastWord) {
  writeFile(dir + "editor.sh", "printf '%s\\r\\n' \"$#\" \"$1\" >> \"$1\"\n");
  terminal.pushKeys({Key::F11, Key::F10});
  newMessage(session);
  EXPECT_EQ(readFile(dir + "REPLY/TESTBBS.0"), "1\r\nREPLY/TESTBBS.0\r\n");
}

TEST_F(ComposerTest, FullTableShowsTheWarningAndChangesNothing) {
  for (auto& e : session.replyTable) {
    e.flags = ReplyFlag::Saved;
    e.to = "X";
  }
  session.replyCount = MaxReplies;
  EXPECT_EQ(findFreeSlot(session), -1);
  terminal.pushKeys({'q', Key::Esc});
  EXPECT_FALSE(replyToMessage(session));
  newMessage(session);
  EXPECT_EQ(terminal.keysLeft(), 0u);
  ASSERT_EQ(terminal.tones().size(), 2u);
  EXPECT_EQ(terminal.tones()[0], std::make_pair(880u, 2u));
  const auto& f = terminal.keyRows[0];
  EXPECT_EQ(f[10].substr(21, 32), padded("", 32));
  EXPECT_EQ(f[11].substr(21, 32), "   Vastausviestejä on jo 100    "_cp.str());
  EXPECT_EQ(f[12].substr(21, 32), padded("", 32));
  EXPECT_EQ(terminal.keyCells[0][11][21].bg, Colour::Red);
  EXPECT_EQ(terminal.keyCells[0][11][24].fg, Colour::Yellow);
  EXPECT_EQ(session.replyCount, MaxReplies);
  EXPECT_FALSE(fileExists(dir + "REPLY/TESTBBS.0"));

  session.replyTable[5].flags = 0;
  EXPECT_EQ(findFreeSlot(session), 5);
}

TEST_F(ComposerTest, PickReplyListsStoredRepliesAndReturnsTheChosenSlot) {
  session.replyTable[0].flags = ReplyFlag::Saved;
  session.replyTable[0].to = "Erittäin pitkä nimi joka"_cp.str();
  session.replyTable[0].subject = "Eka";
  session.replyTable[2].flags = ReplyFlag::Saved | ReplyFlag::Private;
  session.replyTable[2].to = "Pekka";
  session.replyTable[2].subject = "Toka";
  session.replyCount = 2;
  terminal.pushKeys({Key::Down, Key::Enter});
  EXPECT_EQ(pickReply(session), 2);
  const auto& f = terminal.keyRows[0];
  EXPECT_EQ(f[2].substr(14, 50), padded("Erittäin pitkä nimi   Eka"_cp.str(), 50));
  EXPECT_EQ(f[3].substr(14, 50), padded(padded("Pekka", 22) + "Toka", 50));
  terminal.pushKey(Key::Esc);
  EXPECT_EQ(pickReply(session), -1);
}

TEST_F(ComposerTest, ShiftF5WithoutRepliesOpensAnEmptyListAndNoComposer) {
  for (KeyCode k : {Key::Enter, Key::Esc}) {
    terminal.keyRows.clear();
    terminal.pushKey(k);
    editReply(session);
    EXPECT_EQ(terminal.keysLeft(), 0u);
    EXPECT_EQ(terminal.keyRows.size(), 1u);
  }
  EXPECT_EQ(session.replyCount, 0);
}

TEST_F(ComposerTest, EditingAReplyKeepsTheCountAndChangesTheText) {
  terminal.pushKey(Key::F10);
  ASSERT_TRUE(replyToMessage(session));
  terminal.pushKeys({Key::Enter, Key::F2, Key::Del});
  terminal.pushText("Sysop");
  terminal.pushKeys({Key::F5, Key::F10});
  editReply(session);
  EXPECT_EQ(session.replyCount, 1);
  EXPECT_EQ(session.replyTable[0].to, "Sysop");
  EXPECT_EQ(session.replyTable[0].flags, ReplyFlag::Saved);
}

TEST_F(ComposerTest, NothingHappensWithoutACheckedBoardIdentifier) {
  session.currentBbsId = "../X";
  EXPECT_FALSE(replyToMessage(session));
  newMessage(session);
  editReply(session);
  EXPECT_TRUE(terminal.keyRows.empty());
}

}  // namespace
}  // namespace kvl::test

namespace kvl::test {
namespace {

TEST_F(BoardTest, SeparatorAndControlBytesOfTheMessageBecomeBlanksInTheReply) {
  defineArea(12, "Yleinen");
  addMessage("A\xe3" "B\rC", "ALL", "Re\n:\x1b x", 12, {"Teksti"}, MessageFlag::Present | MessageFlag::Read);
  terminal.pushKey(Key::F10);
  ASSERT_TRUE(replyToMessage(session));
  EXPECT_EQ(session.replyTable[0].to.substr(0, 5), "A B C");
  EXPECT_EQ(session.replyTable[0].subject.substr(0, 6), "Re :  ");
  // The fields stay on their own rows of the composer.
  EXPECT_EQ(at(1, 15, 5), "A B C");
}

}  // namespace
}  // namespace kvl::test
