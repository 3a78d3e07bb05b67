// F1: the help text on the whole screen, and the shipped LUKU.KHL.
#include <gtest/gtest.h>

#include "board_fixture.h"
#include "platform/cp437.h"
#include "reader/commands.h"
#include "reader/reading_loop.h"
#include "reader/search/search_keys.h"
#include "toolkit/key_decoder.h"
#include "toolkit/keys.h"

namespace kvl::test {
namespace {

using namespace kvl::literals;

// Drives the help viewer with queued keys and checks the shipped help text against the reader's
// key tables. The viewer cases put their keys in the terminal before calling showHelp, because the
// call returns only after it has read a key that leaves the help. They then look at the screen
// left behind, or at the frames kept at each key read when the state before leaving matters. The
// last test needs no session: it reads the shipped file as bytes and searches it.
class HelpTest : public BoardTest {
 protected:
  void expectFooter() {
    EXPECT_EQ(at(25, 30, 21), "Esc - poistu ohjeesta");
    EXPECT_EQ(screen.cell(25, 30).fg, Colour::Magenta);
    EXPECT_EQ(screen.cell(25, 30).bg, Colour::Black);
  }
};

TEST_F(HelpTest, EscAndEnterLeave) {
  writeFile(dir + "OHJE.TXT", crlfLines({"rivi 1"}));
  for (KeyCode key : {Key::Esc, Key::Enter}) {
    // F5 and 'x' must be read and ignored: if either closed the help, the keys after it would
    // still be queued and keysLeft would not be 0.
    terminal.pushKeys({Key::F5, 'x', key});
    showHelp(session, "OHJE.TXT");
    EXPECT_EQ(terminal.keysLeft(), 0u);
    expectFooter();
    EXPECT_EQ(at(1, 1, 80), padded("rivi 1", 80));
  }
}

TEST_F(HelpTest, ThirtyLinesShowTwentyFourAndScroll) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 30; ++i) lines.push_back("rivi " + std::to_string(i));
  writeFile(dir + "OHJE.TXT", crlfLines(lines));
  terminal.pushKeys({Key::Down, Key::PgDn, Key::Esc});
  showHelp(session, "OHJE.TXT");
  ASSERT_EQ(terminal.keyRows.size(), 3u);
  EXPECT_EQ(terminal.keyRows[0][0], padded("rivi 1", 80));
  EXPECT_EQ(terminal.keyRows[0][23], padded("rivi 24", 80));
  EXPECT_EQ(terminal.keyRows[1][0], padded("rivi 2", 80));
  EXPECT_EQ(terminal.keyRows[1][23], padded("rivi 25", 80));
  // PgDn: the last line on the bottom row.
  EXPECT_EQ(terminal.keyRows[2][0], padded("rivi 7", 80));
  EXPECT_EQ(terminal.keyRows[2][23], padded("rivi 30", 80));
  // Saved frames count rows and columns from 0, unlike screen.cell, so this is row 24, column 1.
  EXPECT_EQ(terminal.keyCells[2][23][0].bg, Colour::Blue);
  expectFooter();
}

TEST_F(HelpTest, LongLineIsShownAsItsFirst79CharactersAndTheRest) {
  std::string line;
  for (int i = 0; i < 100; ++i) line += static_cast<char>('a' + i % 26);
  writeFile(dir + "OHJE.TXT", crlfLines({line, "seuraava"}));
  terminal.pushKey(Key::Esc);
  showHelp(session, "OHJE.TXT");
  // The 100 characters split into 79 and 21. Column 80 stays blank, and the next line of the file
  // moves down to row 3.
  EXPECT_EQ(at(1, 1, 80), line.substr(0, 79) + " ");
  EXPECT_EQ(at(2, 1, 80), padded(line.substr(79), 80));
  EXPECT_EQ(at(3, 1, 80), padded("seuraava", 80));
}

TEST_F(HelpTest, MissingFileShowsOnlyTheFooter) {
  terminal.pushKeys({Key::Down, Key::Enter});
  showHelp(session, "EIOLE.KHL");
  expectFooter();
  for (int r = 1; r <= 24; ++r) {
    EXPECT_EQ(at(r, 1, 80), padded("", 80)) << "row " << r;
    EXPECT_EQ(screen.cell(r, 1).bg, Colour::Black);
  }
  EXPECT_EQ(terminal.keysLeft(), 0u);
}

TEST(HelpText, ShippedFileIsDosTextNamingEveryKey) {
  std::string text = readFile(KVL_DATA_DIR "/LUKU.KHL");
  ASSERT_FALSE(text.empty());
  // The closing line end lets the loop below find an end for the last line too, leaving start
  // equal to the text's size.
  ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
  std::size_t start = 0, lines = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    std::string line = text.substr(start, end - start);
    // A longer line would be broken over two rows by the viewer.
    EXPECT_LE(line.size(), 79u) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.find('\r'), std::string::npos);
    start = end + 2;
    ++lines;
  }
  EXPECT_LE(lines, 400u);
  // The blank after a name matters: "F1 " is not satisfied by F10, F11 or F12.
  for (const char* key : {"Enter", "Esc", "F1 ", "F2 ", "F3 ", "F4 ", "F5 ", "F7 ", "F8 ", "F9 ", "F10 ", "F11 ",
                          "F12 ", "Shift-F5", "Shift-F12", "Ctrl-F12", "Ctrl-Oikea", "Ctrl-Vasen", "Ins ",
                          "Del ", "PgUp", "PgDn", " + ", " - ", " k ", "Backspace"})
    EXPECT_NE(text.find(key), std::string::npos) << key;
  // Every stand-in the programs take, as its own line of the tables.
  for (const AltStandIn& s : AltStandIns) {
    const std::string alt = std::string("Alt-") + static_cast<char>(s.letter - 'a' + 'A') + " ";
    EXPECT_NE(text.find(alt), std::string::npos) << alt;
  }
  for (const char* alt : {"Alt-1 ... Alt-9 ", "Alt-0 "}) EXPECT_NE(text.find(alt), std::string::npos) << alt;
  std::string digits;
  for (const LetterCommand& c : LetterCommands) {
    if (c.letter >= '0' && c.letter <= '9') {
      // Digit commands are gathered in table order and sought as one run, so '1' and '2' would
      // give " 1 2  ".
      digits += digits.empty() ? std::string(1, c.letter) : std::string(" ") + c.letter;
      continue;
    }
    const std::string letter = std::string(" ") + c.letter + "  ";
    EXPECT_NE(text.find(letter), std::string::npos) << letter;
  }
  EXPECT_NE(text.find(" " + digits + "  "), std::string::npos) << digits;
  for (KeyCode key : {SearchKey, SearchAgainKey, NextPersonalKey}) {
    // Starting at a line end keeps the same character inside a sentence from counting as the key's
    // entry.
    const std::string line = std::string("\r\n ") + static_cast<char>(key) + "   ";
    EXPECT_NE(text.find(line), std::string::npos) << static_cast<char>(key);
  }
  // Tab has no visible character to search for, so its name is written out; another key for
  // NextUnreadKey stops the build here.
  static_assert(NextUnreadKey == Key::Tab);
  EXPECT_NE(text.find("\r\n Tab   "), std::string::npos);
  // Finnish letters are code page 437 bytes, not UTF-8.
  EXPECT_NE(text.find("ä"_cp.str()), std::string::npos);
  // In UTF-8 both ä and ö begin with this byte.
  EXPECT_EQ(text.find("\xc3"), std::string::npos);
  EXPECT_NE(text.find("kaikki luetut"), std::string::npos);
}

}  // namespace
}  // namespace kvl::test
