// The finding keys of the reading screen on the in-memory terminal: `/`
// with a text and Enter, `n`, Tab and `s`.
#include <gtest/gtest.h>

#include "common/message_text.h"
#include "platform/cp437.h"
#include "platform/file_io.h"
#include "reader/loaded_bbs.h"
#include "reader/reading_loop.h"
#include "reader/search/folded_text.h"
#include "reader_fixture.h"

namespace kvl::test {
namespace {

using namespace literals;
using Keys = std::vector<KeyCode>;

constexpr KeyCode Slash = '/', Again = 'n', Personal = 's';

// `/`, the text, Enter.
Keys searchFor(std::string_view cp437) {
  Keys keys{Slash};
  for (char c : cp437) keys.push_back(static_cast<unsigned char>(c));
  keys.push_back(Key::Enter);
  return keys;
}

Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class SearchTest : public ReaderTest {
 protected:
  // Runs the loop with `keys`, then Esc and the update dialog's first
  // choice. Frame i is the screen on which key i was read, so frame
  // keys.size() shows what the last key did.
  void run(const Keys& keys) {
    board.write(dir);
    keyCount = keys.size();
    for (KeyCode k : keys) terminal.pushKey(k);
    terminal.pushKeys({Key::Esc, Key::Enter});
    ASSERT_EQ(readingLoop(*session), ReadingLoopResult::Ended);
    EXPECT_EQ(terminal.keysLeft(), 0u);
  }
  const FrameTerminal::Frame& after() const { return frame(keyCount); }
  // The same after a refused key, whose tone showed the screen once more.
  const FrameTerminal::Frame& afterTone() const { return frame(keyCount + 1); }
  std::string text(const FrameTerminal::Frame& f, int row, int column, std::size_t n) const {
    return frameText(f, row, column, n);
  }
  // "   3/5    ": the current message's number on the status line.
  std::string number(const FrameTerminal::Frame& f) const { return text(f, 6, 67, 10); }
  std::string note(const FrameTerminal::Frame& f) const { return text(f, 25, 1, 80); }
  static std::string noteLine(std::string_view cp437) { return padded(" " + std::string(cp437), 80); }
  bool refusedTone() const {
    for (auto [f, t] : terminal.tones())
      if (f == 880 && t == 2) return true;
    return false;
  }
  std::size_t keyCount = 0;
};

TEST(FoldedTextTest, FoldsAsciiAndTheNordicLettersOnly) {
  struct Case {
    std::string_view text, haystack;
    bool found;
  } cases[] = {
      {"ankka", "Aku ANKKA", true},
      {"ANKKA", "aku ankka", true},
      {"\x84\x94", "S\x8e\x99", true},               // äö / ÄÖ
      {"\x8e\x99", "s\x84\x94", true},               // ÄÖ / äö
      {"\x86", "\x8f", true},                        // å / Å
      {"\x81", "\x9a", false},                       // ü and Ü are not folded
      {"e", "\x82", false},                          // nor is é to e
      {"kka", "ka", false},
      {"aa", "aAa", true},
      {"ab", "aab", true},                           // a second start after a failed one
      {"x", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(FoldedText(c.text).foundIn(c.haystack), c.found) << c.text << " / " << c.haystack;
  EXPECT_FALSE(FoldedText("").foundIn("abc"));
}

// Where the text lies in the fourth of four messages: 0 sender, 1
// addressee, 2 subject, 3 the third body line.
class SearchPlaceTest : public SearchTest, public ::testing::WithParamInterface<int> {};

TEST_P(SearchPlaceTest, FindsTheTextInEachFieldAndInTheBody) {
  const int place = GetParam();
  board.add(1, 4);
  board.add(1, 4).body[2] = "iin ei";
  board.add(2, 4);
  TestMessage& m = board.add(2, 4);
  if (place == 0) m.from = "Iines Ankka";
  if (place == 1) m.to = "Iines Ankka";
  if (place == 2) m.subject = "Iineksen asiat";
  if (place == 3) m.body[2] = "Terveisin iines";
  run(searchFor("IINE"));
  EXPECT_EQ(session->current, 3);
  const auto& f = after();
  EXPECT_EQ(number(f), "   4/4    ");
  EXPECT_EQ(text(f, 1, 1, 2), "2 ");  // in the first list row
  EXPECT_EQ(frameCell(f, 1, 1).bg, Colour::Magenta);
  EXPECT_EQ(text(f, 1, 76, 1), " ");  // marked read before it was drawn
  if (place == 3) {
    EXPECT_EQ(text(f, 9, 1, 15), "Terveisin iines");
    EXPECT_EQ(frameCell(f, 9, 1).fg, Colour::Yellow);
    EXPECT_EQ(frameCell(f, 8, 1).fg, Colour::LightGray);
  } else {
    for (int r = 7; r <= 10; ++r) EXPECT_EQ(frameCell(f, r, 1).fg, Colour::LightGray) << r;
  }
  // No note: the last row is the viewer's.
  EXPECT_EQ(text(f, 25, 1, 79), std::string(79, ' '));
  EXPECT_EQ(frameCell(f, 25, 2).bg, Colour::Blue);
  EXPECT_FALSE(refusedTone());
  EXPECT_TRUE(readIndex(dataFile(".IND"))[3].flags & MessageFlag::Read);
}

INSTANTIATE_TEST_SUITE_P(Places, SearchPlaceTest, ::testing::Values(0, 1, 2, 3));

TEST_F(SearchTest, FoldsTheCaseOfTheFinnishLetters) {
  board.add(1, 2);
  board.add(1, 2).body[1] = "S\x8e\x99T\x8e ja s\x84\x84";  // SÄÖTÄ ja sää
  board.add(1, 2).body[0] = "k\x94\x94pelit";               // kööpelit
  run(searchFor("s\x84\x94t\x84") + searchFor("K\x99\x99P"));
  EXPECT_EQ(number(frame(7)), "   2/3    ");
  EXPECT_EQ(frameCell(frame(7), 8, 1).fg, Colour::Yellow);
  EXPECT_EQ(frameCell(frame(7), 7, 1).fg, Colour::LightGray);
  EXPECT_EQ(number(after()), "   3/3    ");
  EXPECT_EQ(frameCell(after(), 7, 1).fg, Colour::Yellow);
}

TEST_F(SearchTest, ScrollsTheLongMessageToItsMatchingLine) {
  board.add(1, 2);
  board.add(1, 60).body[20] = "Se kohta";
  board.add(1, 60).body[58] = "kohta lopussa";
  run(searchFor("kohta") + Keys{Key::Down, Key::Up, Again});
  // Line 21 in the top row of the 19-row window.
  const auto& found = frame(7);
  EXPECT_EQ(number(found), "   2/3    ");
  EXPECT_EQ(text(found, 7, 1, 8), "Se kohta");
  EXPECT_EQ(frameCell(found, 7, 1).fg, Colour::Yellow);
  EXPECT_EQ(frameCell(found, 8, 1).fg, Colour::LightGray);
  EXPECT_EQ(text(found, 6, 77, 4), "65% ");  // (20 + 19) * 100 / 60
  // Scrolled away and back: the line is drawn in yellow again, as the mark
  // lasts until the next message.
  EXPECT_EQ(text(frame(8), 7, 1, 7), "Rivi 22");
  EXPECT_EQ(text(frame(9), 7, 1, 8), "Se kohta");
  EXPECT_EQ(frameCell(frame(9), 7, 1).fg, Colour::Yellow);
  // Line 59 lies on the last page: the window shows lines 42-60.
  const auto& last = after();
  EXPECT_EQ(number(last), "   3/3    ");
  EXPECT_EQ(text(last, 7, 1, 7), "Rivi 42");
  EXPECT_EQ(text(last, 24, 1, 13), "kohta lopussa");
  EXPECT_EQ(frameCell(last, 24, 1).fg, Colour::Yellow);
  EXPECT_EQ(frameCell(last, 25, 1).fg, Colour::LightGray);
  EXPECT_EQ(text(last, 6, 77, 4), "100%");
}

TEST_F(SearchTest, AWrappedLineIsBroughtIntoViewByItsRows) {
  board.add(1, 2);
  // Twelve 121-character lines wrapped into two rows each, then the match
  // in a 200-character line of three rows past the window: rows 24-26.
  TestMessage& m = board.add(1, 0);
  for (int i = 0; i < 12; ++i) m.body.push_back(std::string(60, 'a' + i) + " " + std::string(60, 'z'));
  m.body.push_back(std::string(150, 'x') + " neulanen " + std::string(40, 'y'));
  for (int i = 0; i < 30; ++i) m.body.push_back("Rivi " + std::to_string(i));
  run(searchFor("NEULANEN"));
  const auto& f = after();
  EXPECT_EQ(number(f), "   2/2    ");
  // The line's first row at the top, all three rows yellow, the next light grey.
  EXPECT_EQ(text(f, 7, 1, 10), std::string(10, 'x'));
  for (int r = 7; r <= 9; ++r) EXPECT_EQ(frameCell(f, r, 1).fg, Colour::Yellow) << r;
  EXPECT_EQ(text(f, 10, 1, 6), "Rivi 0");
  EXPECT_EQ(frameCell(f, 10, 1).fg, Colour::LightGray);
}

// The search sees the lines as the viewer shows them: tabs as blanks, and
// every line of a long message. `row` is the found line's screen row.
class SearchLongTest : public SearchTest {
 protected:
  void findIn2000Lines(const std::string& wanted, int line, int row, const std::string& shown) {
    board.add(1, 2);
    TestMessage& m = board.add(1, 2000);
    m.body[1] = "Nimi:\tarvo";
    m.body[1950] = "Kohta 1950";
    run(searchFor(wanted));
    const auto& f = after();
    EXPECT_EQ(number(f), "   2/2    ");
    EXPECT_EQ(text(f, row, 1, shown.size() + 1), shown + " ");
    EXPECT_EQ(frameCell(f, row, 1).fg, Colour::Yellow);
    EXPECT_EQ(viewer->foundLine, line);
  }
};

TEST_F(SearchLongTest, FindsTextWhoseBlanksAreATab) { findIn2000Lines("nimi:   arvo", 1, 8, "Nimi:   arvo"); }

TEST_F(SearchLongTest, FindsALineFarDownALongMessage) { findIn2000Lines("kohta 1950", 1950, 7, "Kohta 1950"); }

TEST_F(SearchTest, KludgeLinesAreSearchedWhileShown) {
  board.add(1, 1);
  board.add(1, 2).body = {"@MSGID: 77aa", "Rivi"};
  run(Keys{'k'} + searchFor("77AA"));
  const auto& f = after();
  EXPECT_EQ(number(f), "   2/2    ");
  EXPECT_EQ(text(f, 7, 1, 12), "@MSGID: 77aa");
  EXPECT_EQ(frameCell(f, 7, 1).fg, Colour::Yellow);
}

TEST_F(SearchTest, WrapsToTheFirstMessageAndSaysSo) {
  board.add(1, 1).body[0] = "tuttu";
  board.add(1, 1);
  board.add(1, 1);
  run(Keys{Key::Right, Key::Right} + searchFor("TUTTU") + Keys{Key::Down});
  const auto& f = frame(keyCount - 1);
  EXPECT_EQ(number(f), "   1/3    ");
  EXPECT_EQ(note(f), noteLine("Haku jatkui alusta"));
  // Until the next key: then the row is the viewer's again.
  EXPECT_EQ(note(after()), std::string(80, ' '));
}

TEST_F(SearchTest, FindingOnlyTheCurrentMessageAgainSaysSo) {
  board.add(1, 30).body[25] = "ainoa";
  board.add(1, 1);
  run(Keys{Key::PgDn} + searchFor("ainoa"));
  const auto& f = after();
  EXPECT_EQ(number(f), "   1/2    ");
  EXPECT_EQ(note(f), noteLine("Vain t\x84m\x84 viesti"));
  // Shown again with its matching line in view.
  EXPECT_EQ(text(f, 7, 1, 7), "Rivi 12");
  EXPECT_EQ(text(f, 21, 1, 5), "ainoa");
  EXPECT_EQ(frameCell(f, 21, 1).fg, Colour::Yellow);
}

TEST_F(SearchTest, PassesOverDeletedMessagesAndHiddenKludgeLines) {
  board.add(1, 2);
  board.add(1, 2).body[0] = "haettava";
  board.add(1, 2).body = {"@MSGID: haettava 1", "Rivi"};
  board.add(1, 2).body = {"\x01PID: haettava", "Rivi"};
  board.add(1, 2).body = {"Rivi", "haettava"};
  run(Keys{Key::Right, Key::Del, Key::Left} + searchFor("haettava"));
  // Del moved on to 3; Left passed the deleted 2 to 1.
  EXPECT_EQ(number(frame(3)), "   1/5    ");
  EXPECT_EQ(number(after()), "   5/5    ");
  EXPECT_EQ(frameCell(after(), 8, 1).fg, Colour::Yellow);
}

TEST_F(SearchTest, TextOnlyInHiddenLinesIsNotFound) {
  board.add(1, 1);
  board.add(1, 2).body = {"@MSGID: 1234abcd", "Rivi"};
  run(searchFor("1234abcd"));
  EXPECT_EQ(number(afterTone()), "   1/2    ");
  EXPECT_EQ(note(afterTone()), noteLine("Ei l\x94ytynyt: 1234abcd"));
  EXPECT_TRUE(refusedTone());
}

TEST_F(SearchTest, NoMatchMovesNothing) {
  board.add(1, 30);
  board.add(1, 3);
  run(Keys{Key::PgDn} + searchFor("Zyx"));
  const auto& f = afterTone();
  EXPECT_EQ(number(f), "   1/2    ");
  EXPECT_EQ(note(f), noteLine("Ei l\x94ytynyt: Zyx"));
  EXPECT_EQ(text(f, 7, 1, 7), "Rivi 12");  // still one page down
  EXPECT_TRUE(refusedTone());
}

TEST_F(SearchTest, TheFieldOnTheLastRowAndEsc) {
  board.add(1, 30);
  board.add(1, 1).body[0] = "abc";
  run(Keys{Key::PgDn, Slash, 'a', 'x', Key::Left, 'b', Key::Backspace, 'c', Key::Esc, Again});
  // Typed a, x, Left, b (abx), Backspace (ax), c (acx).
  const auto& typing = frame(8);
  EXPECT_EQ(text(typing, 25, 1, 6), "Etsi: ");
  EXPECT_EQ(text(typing, 25, 7, 3), "acx");
  EXPECT_EQ(frameCell(typing, 25, 7).bg, Colour::Magenta);
  EXPECT_EQ(frameCell(typing, 25, 46).bg, Colour::Magenta);  // 40 cells
  EXPECT_NE(frameCell(typing, 25, 47).bg, Colour::Magenta);
  // Esc: the row is the viewer's again, nothing moved, nothing searched.
  const auto& esc = frame(9);
  EXPECT_EQ(number(esc), "   1/2    ");
  EXPECT_EQ(text(esc, 25, 1, 79), padded("Rivi 30", 79));
  EXPECT_EQ(text(esc, 7, 1, 7), "Rivi 12");
  EXPECT_EQ(note(after()), noteLine("Ei hakua"));
  EXPECT_EQ(number(after()), "   1/2    ");
}

TEST_F(SearchTest, AgainFindsTheNextMatchFromTheCurrentMessage) {
  board.add(1, 1).body[0] = "joulu";
  board.add(1, 1);
  board.add(2, 1).subject = "Joulun aika";
  board.add(2, 1).from = "Joulupukki";
  run(Keys{Again} + searchFor("JOULU") + Keys{Again, Again, Again});
  EXPECT_EQ(note(frame(1)), noteLine("Ei hakua"));
  EXPECT_EQ(number(frame(1)), "   1/4    ");
  EXPECT_EQ(number(frame(8)), "   3/4    ");
  EXPECT_EQ(number(frame(9)), "   4/4    ");
  EXPECT_EQ(number(frame(10)), "   1/4    ");
  EXPECT_EQ(note(frame(10)), noteLine("Haku jatkui alusta"));
  EXPECT_EQ(number(after()), "   3/4    ");
}

TEST_F(SearchTest, TabGoesToTheNextUnreadAndWritesTheFlagsBack) {
  board.add(1, 1);
  board.add(1, 1).flags = MessageFlag::Present | MessageFlag::Read;
  board.add(2, 1);
  board.add(2, 1).flags = MessageFlag::Present | MessageFlag::Read;
  board.add(3, 1);
  run(Keys{Key::Tab, Key::Tab, Key::Tab});
  EXPECT_EQ(number(frame(1)), "   3/5    ");
  EXPECT_EQ(number(frame(2)), "   5/5    ");
  EXPECT_EQ(number(after()), "   5/5    ");
  EXPECT_EQ(note(after()), noteLine("Ei lukemattomia viestej\x84"));
  for (const MessageEntry& e : readIndex(dataFile(".IND"))) EXPECT_TRUE(e.flags & MessageFlag::Read);
  const auto areas = areaLines(readFile(dataFile(".BBS")));
  EXPECT_EQ(areas.at(2), "2 2 0 0 0 2 Alue2");
  EXPECT_EQ(areas.at(3), "3 1 0 0 0 4 Alue3");
}

TEST_F(SearchTest, TabWithNoneLeft) {
  board.add(1, 1);
  board.add(1, 1);
  board.add(2, 1);
  run(Keys{Key::Right, Key::Right, Key::Tab});
  // Every message has been shown.
  EXPECT_EQ(note(after()), noteLine("Ei lukemattomia viestej\x84"));
}

TEST_F(SearchTest, TabAtTheEndOfTheBoardGoesOnFromTheFirst) {
  board.add(1, 1);
  board.add(1, 1);
  board.add(2, 1);
  run(Keys{Key::CtrlRight, Key::Tab});
  // Ctrl-Right jumped over message 2, which stays unread.
  EXPECT_EQ(number(after()), "   2/3    ");
  EXPECT_EQ(note(after()), noteLine("Haku jatkui alusta"));
}

TEST_F(SearchTest, PersonalKeyGoesToTheNextMessageToTheUser) {
  board.add(1, 1).flags = MessageFlag::Present | MessageFlag::Personal;
  board.add(1, 1);
  board.add(2, 1).flags = MessageFlag::Present | MessageFlag::Personal;
  board.add(2, 1).flags = MessageFlag::Present | MessageFlag::Personal;
  board.add(3, 1);
  run(Keys{Personal, Key::Right, Key::Del, Personal, Personal});
  EXPECT_EQ(number(frame(1)), "   3/5    ");
  // 4 deleted: from 5 the next is 1, then 3 again.
  EXPECT_EQ(number(frame(4)), "   1/5    ");
  EXPECT_EQ(note(frame(4)), noteLine("Haku jatkui alusta"));
  EXPECT_EQ(number(after()), "   3/5    ");
  EXPECT_EQ(areaLines(readFile(dataFile(".BBS"))).at(2), "2 1 0 1 0 2 Alue2");
}

TEST_F(SearchTest, PersonalKeyWithNoneLeft) {
  board.add(1, 1);
  board.add(1, 1);
  run(Keys{Personal});
  EXPECT_EQ(number(after()), "   1/2    ");
  EXPECT_EQ(note(after()), noteLine("Ei sinulle osoitettuja viestej\x84"));
}

}  // namespace
}  // namespace kvl::test
