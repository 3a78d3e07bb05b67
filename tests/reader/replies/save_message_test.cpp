// F9: the save dialog and the text it appends.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "board_fixture.h"
#include "platform/cp437.h"
#include "platform/file_io.h"
#include "reader/commands.h"
#include "reader/save/save_message.h"
#include "toolkit/keys.h"

namespace kvl::test {
namespace {

using namespace kvl::literals;

// Types a file name into the save dialog and compares what is left on disk, byte for byte, with
// the text expected for the message. SetUp makes a real VIESTIT directory and one message; each
// test then goes through save() and looks at the file, the recorded screens, the tones or the
// pending note. Directories are made by relative path and files read back under dir, so dir has to
// be the working directory.
class SaveTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    defineArea(12, "Yleinen");
    addMessage("SYSOP", "ALL", "Kokous", 12, {"Kokous on torstaina.", "", "Tervetuloa!"});
    ASSERT_EQ(::mkdir("VIESTIT", 0755), 0);
    session.config.saveDir = "VIESTIT/";
  }
  // The keys are queued before the call, since saveMessage reads them itself. The name is typed
  // after the save directory, which already stands in the field.
  void save(std::string_view name, KeyCode last = Key::Enter) {
    terminal.pushText(name);
    terminal.pushKey(last);
    saveMessage(session);
  }
};

const std::string Dashes(79, '-');
// Sender and addressee each fill 25 columns: SYSOP is 5 + 20 blanks, ALL is 3 + 22. Dashes must
// stay defined above, as globals of one file are initialised in order.
const std::string Expected = Dashes + "\r\n" + "SYSOP" + std::string(20, ' ') + " => " + "ALL" + std::string(22, ' ') +
                             "  03.03.97\r\n" + "(12 : Yleinen) Kokous" + std::string(19, ' ') + "\r\n\r\n" +
                             "Kokous on torstaina.\r\n\r\nTervetuloa!\r\n";

TEST_F(SaveTest, SysopToAllExampleByteForByte) {
  save("KOKOUS.TXT");
  EXPECT_EQ(readFile(dir + "VIESTIT/KOKOUS.TXT"), Expected);
  EXPECT_EQ(screen.windowBottom(), 25);
  EXPECT_EQ(screen.windowLeft(), 1);
}

TEST_F(SaveTest, SavingTwiceGivesTwoCopiesEachWithItsDashes) {
  save("KOKOUS.TXT");
  save("KOKOUS.TXT");
  EXPECT_EQ(readFile(dir + "VIESTIT/KOKOUS.TXT"), Expected + Expected);
}

TEST_F(SaveTest, DialogOffersTheSaveDirectory) {
  save("X.TXT");
  // front() is the screen at the first key read, so the field still holds only the directory.
  // Indexes count from 0: f[9] from 19 is row 10, column 20.
  const auto& f = terminal.keyRows.front();
  const auto& c = terminal.keyCells.front();
  EXPECT_EQ(f[9].substr(19, 25), "Talleta viesti tiedostoon");
  EXPECT_EQ(c[9][19].fg, Colour::White);
  EXPECT_EQ(c[9][18].bg, Colour::Cyan);
  EXPECT_EQ(c[12][60].bg, Colour::Cyan);
  EXPECT_EQ(c[12][61].bg, Colour::Black);
  EXPECT_EQ(f[11].substr(19, 40), padded("VIESTIT/", 40));
  EXPECT_EQ(c[11][19].bg, Colour::Magenta);
  EXPECT_TRUE(terminal.presentedCursorVisible());
  EXPECT_EQ(terminal.presentedCursorRow(), 12);
  EXPECT_EQ(terminal.presentedCursorColumn(), 33);  // after VIESTIT/X.TXT
  EXPECT_EQ(screen.cursorShape(), CursorHidden);
}

TEST_F(SaveTest, LongSaveDirectoryIsCutToFortyCharacters) {
  ASSERT_EQ(::mkdir("S", 0755), 0);
  // 45 characters, of which the field keeps 40: S/ and 38 of the 43 a's. The typed b finds no
  // room, and Enter then saves under the cut name.
  session.config.saveDir = "S/" + std::string(43, 'a');
  save("b");  // the field is full: refused
  ASSERT_EQ(terminal.tones().size(), 1u);
  EXPECT_EQ(terminal.tones()[0], std::make_pair(880u, 2u));
  EXPECT_EQ(terminal.keyRows.front()[11].substr(19, 40), "S/" + std::string(38, 'a'));
  EXPECT_EQ(readFile(dir + "S/" + std::string(38, 'a')), Expected);
}

TEST_F(SaveTest, EscWritesNothing) {
  save("KOKOUS.TXT", Key::Esc);
  EXPECT_FALSE(fileExists(dir + "VIESTIT/KOKOUS.TXT"));
  EXPECT_EQ(screen.windowTop(), 1);
}

TEST_F(SaveTest, FilesThatCannotBeOpenedWriteNothing) {
  session.config.saveDir = "EIOLE/";
  save("KOKOUS.TXT");
  EXPECT_FALSE(fileExists(dir + "EIOLE"));
  // An empty name, and a directory's name.
  session.config.saveDir = "";
  save("");
  save("VIESTIT");
  EXPECT_TRUE(terminal.tones().empty());
  EXPECT_EQ(terminal.keysLeft(), 0u);
}

TEST_F(SaveTest, TheLastRowSaysWhatBecameOfTheSave) {
  const std::pair<const char*, std::string> cases[] = {
      {"KOKOUS.TXT", " Viesti tallennettu tiedostoon VIESTIT/KOKOUS.TXT"},
      {"EIOLE/KOKOUS.TXT", " Tiedostoon VIESTIT/EIOLE/KOKOUS.TXT ei voi kirjoittaa: viestiä ei tallennettu"_cp.str()},
  };
  for (const auto& [name, note] : cases) {
    save(name);
    ASSERT_TRUE(session.note.pending()) << name;
    // The note is drawn only when a key is read, so one has to be queued before row 25 can show
    // it.
    terminal.pushKey(Key::Down);
    session.note.readKey();
    EXPECT_EQ(terminal.presentedRow(25), padded(note, 80)) << name;
    EXPECT_EQ(terminal.presentedCell(25, 1).bg, Colour::NoteBackground);
    EXPECT_FALSE(session.note.pending());
  }
  // With VIESTIT/ in the field an empty name would still leave a path; clearing the directory
  // makes the whole field empty.
  session.config.saveDir = "";
  save("");
  terminal.pushKey(Key::Down);
  session.note.readKey();
  EXPECT_EQ(terminal.presentedRow(25), padded(" Tiedoston nimi puuttuu: viestiä ei tallennettu"_cp.str(), 80));
  EXPECT_TRUE(terminal.tones().empty());
}

TEST_F(SaveTest, TextIsSavedAsTheViewerHoldsIt) {
  session.messageCount = 0;
  board.messages.clear();
  addMessage("SYSOP", "ALL", "Kokous", 12, {"eka\rrivi", "toka"});
  std::string stored = readFile(dir + "DATA/TESTBBS.MSG");
  // Two bytes replace two, so the file keeps its length. If the pattern were not found, find would
  // return npos and replace would throw.
  stored.replace(stored.find(") "), 2, "  ");
  writeFile(dir + "DATA/TESTBBS.MSG", stored);
  save("K.TXT");
  const std::string text = readFile(dir + "VIESTIT/K.TXT");
  // The first empty line ends the header, and + 4 steps over its two CR LF pairs. The lone CR in
  // the first line is saved as a blank.
  EXPECT_EQ(text.substr(text.find("\r\n\r\n") + 4), "eka rivi\r\ntoka\r\n");
}

TEST_F(SaveTest, LongLinesAndKludgeLinesAreSavedWhole) {
  session.messageCount = 0;
  board.messages.clear();
  std::string words;
  for (int i = 0; i < 60; ++i) words += "sana ";  // 300 characters
  addMessage("SYSOP", "ALL", "Kokous", 12, {"@MSGID: 1:2/3 a", words, std::string(200, 'x')});
  save("P.TXT");
  const std::string text = readFile(dir + "VIESTIT/P.TXT");
  EXPECT_EQ(text.substr(text.find("\r\n\r\n") + 4), "@MSGID: 1:2/3 a\r\n" + words + "\r\n" + std::string(200, 'x') + "\r\n");
}

// F9 writes every line of a long message, and a tab as the tab it is.
TEST_F(SaveTest, LongMessagesAreSavedWholeWithTheirTabs) {
  session.messageCount = 0;
  board.messages.clear();
  std::vector<std::string> lines;
  for (int i = 1; i <= 2000; ++i) lines.push_back("rivi\t" + std::to_string(i));
  addMessage("SYSOP", "ALL", "Kokous", 12, lines);
  save("L.TXT");
  const std::string text = readFile(dir + "VIESTIT/L.TXT");
  std::string want;
  for (const std::string& l : lines) want += l + "\r\n";
  EXPECT_EQ(text.substr(text.find("\r\n\r\n") + 4), want);
}

TEST_F(SaveTest, NamesWithBackslashesAreDirectoryPaths) {
  session.config.saveDir = "";
  // The string holds one backslash. The text must land inside the directory, not in a file with a
  // backslash in its name.
  save("VIESTIT\\KOKOUS.TXT");
  EXPECT_EQ(readFile(dir + "VIESTIT/KOKOUS.TXT"), Expected);
}

}  // namespace
}  // namespace kvl::test
