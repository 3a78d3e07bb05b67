// Where the programs meet a Linux desktop, through the real programs: the
// reader in tmux on a terminal whose description has no F5-F12, and the
// text and names that cross into a UTF-8 locale (write-ini.sh:
// write_ini_test.cpp).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "archiver/zip_archive.h"
#include "common/area_file.h"
#include "common/message_entry.h"
#include "platform/file_io.h"
#include "tests/support/board.h"
#include "tests/support/qwk_packet.h"
#include "tests/support/temp_install.h"
#include "tests/support/tmux_session.h"

namespace kvl::test {
namespace {

const std::string E3 = "\xe3";

// The 1-based row of the first pane line holding `text`; 0 when none does.
int rowOf(const TmuxSession& tmux, const std::string& text) {
  for (int row = 1; row <= 25; ++row)
    if (tmux.line(row).find(text) != std::string::npos) return row;
  return 0;
}

// An installation with kvlluku, its help file, a three-message board and
// an editor script; the reader is started under `env` in tmux.
class ReaderInstall {
 public:
  explicit ReaderInstall(const std::vector<std::string>& programs = {"kvlluku"}) : install(programs) {
    writeFile(install.path("LUKU.KHL"), readFile(KVL_DATA_DIR "/LUKU.KHL"));
    board.areas[1] = "Yleinen";
    board.add(1).from = "Aku Ankka";
    board.messages.back().body = {"Viesti yksi."};
    board.add(1).from = "Iines Ankka";
    board.messages.back().body = {"Viesti kaksi."};
    board.add(1).from = "Liisa Lukija";
    board.messages.back().body = {"K\x84vin kaupassa."};
    board.write(install.dir());
  }

  void setIni(const std::string& saveDir) {
    auto ini = install.defaultIniLines();
    ini[5] = "sh " + install.path("editor.sh");
    ini[6] = saveDir;
    install.writeIni(ini);
  }

  void start(const TmuxSession& tmux, const std::string& env) const {
    tmux.start("env " + env + " " + install.path("kvlluku") + "; echo EXIT=$?; sleep 60");
  }

  TempInstall install;
  Board board;
};

TEST(TmuxKeys, OnATerminalWithoutF5ToF12LettersAndAltKeysDoWhatTheFunctionKeysDo) {
  ASSERT_TRUE(TmuxSession::available()) << "tmux is missing";
  ReaderInstall r;
  // vt100 with every function key past F4 taken out, compiled of its own.
  const std::string terminfo = r.install.path("terminfo");
  const ProcessResult compiled = runProcess(
      {"/bin/sh", "-c",
       "infocmp -1 vt100 | sed -e '/^\\s*kf\\([5-9]\\|[1-9][0-9]\\)=/d' -e 's/^vt100|[^,]*,/kvlnofk|vt100 without F5-F12,/' "
       "> nofk.src && tic -o " + terminfo + " nofk.src && infocmp -1 -A " + terminfo + " kvlnofk"},
      {}, r.install.dir());
  ASSERT_EQ(compiled.status, 0) << compiled.out;
  ASSERT_NE(compiled.out.find("kf4="), std::string::npos) << compiled.out;
  for (const char* gone : {"kf5=", "kf10=", "kf11=", "kf12="})
    ASSERT_EQ(compiled.out.find(gone), std::string::npos) << gone << "\n" << compiled.out;
  r.setIni(r.install.path("TALLENNA/"));
  writeFile(r.install.path("editor.sh"), "printf 'Omat terveiset\\r\\n' >> \"$1\"\n");
  TmuxSession tmux(r.install.path("tmux.sock"));
  r.start(tmux, "TERMINFO=" + terminfo + " TERM=kvlnofk LC_ALL=C");
  ASSERT_TRUE(tmux.waitFor("Testilauta")) << tmux.pane();
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.waitFor("Viesti yksi.")) << tmux.pane();

  // Help by ? and by Alt-1.
  for (const char* help : {"?", "M-1"}) {
    tmux.keys({help});
    ASSERT_TRUE(tmux.waitFor("Esc - poistu ohjeesta")) << help << "\n" << tmux.pane();
    tmux.escape();
    ASSERT_TRUE(tmux.waitFor("Viesti yksi.")) << help << "\n" << tmux.pane();
  }

  // m marks the first message; p deletes the second and shows the third.
  tmux.keys({"m", "Right"});
  ASSERT_TRUE(tmux.waitFor("Viesti kaksi.")) << tmux.pane();
  tmux.keys({"p"});
  ASSERT_TRUE(tmux.waitFor("vin kaupassa.")) << tmux.pane();

  // v replies, Alt-T runs the editor, Alt-0 accepts.
  tmux.keys({"v"});
  ASSERT_TRUE(tmux.waitFor("Vastaus # 0")) << tmux.pane();
  tmux.keys({"M-t"});
  ASSERT_TRUE(tmux.waitFor("Omat terveiset")) << tmux.pane();
  tmux.keys({"M-0"});
  ASSERT_TRUE(tmux.waitGone("Vastaus # 0")) << tmux.pane();
  ASSERT_TRUE(tmux.waitFor("vin kaupassa.")) << tmux.pane();

  // The layouts: the status line (holding "3/3") moves to each one's row.
  ASSERT_EQ(rowOf(tmux, "3/3"), 6) << tmux.pane();
  const std::vector<std::pair<std::string, int>> layouts = {{"M-x", 2}, {"M-c", 21}, {"M-z", 6}, {"2", 2}, {"1", 6}};
  for (const auto& [key, row] : layouts) {
    tmux.keys({key});
    for (int i = 0; i < 50 && rowOf(tmux, "3/3") != row; ++i) ::usleep(100000);
    EXPECT_EQ(rowOf(tmux, "3/3"), row) << key << "\n" << tmux.pane();
  }

  // Leaving: the packet update's first item removes only the deleted one.
  tmux.escape();
  ASSERT_TRUE(tmux.waitFor("Viestipaketin")) << tmux.pane();
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.waitGone("Viestipaketin")) << tmux.pane();
  ASSERT_TRUE(tmux.waitFor("Testilauta")) << tmux.pane();
  tmux.escape();
  ASSERT_TRUE(tmux.waitFor("EXIT=0")) << tmux.pane();

  EXPECT_EQ(readFile(r.install.path("REPLY/TESTBBS.KND")),
            "1\r\n0 1 1 0 " + E3 + padded("Liisa Lukija", 25) + E3 + padded("Aihe 3", 25) + E3 + "1002    \r\n");
  EXPECT_EQ(readFile(r.install.path("REPLY/TESTBBS.0")), ">K\x84vin kaupassa.\r\nOmat terveiset\r\n");
  const auto index = readIndex(r.install.path("DATA/TESTBBS.IND"));
  ASSERT_EQ(index.size(), 2u);
  using namespace MessageFlag;
  EXPECT_EQ(index[0].flags, Present | Read | MarkF7 | FirstInArea);
  EXPECT_EQ(fieldText(index[0].from), padded("Aku Ankka", 25));
  EXPECT_EQ(index[1].flags, Present | Read | Replied);
  EXPECT_EQ(fieldText(index[1].from), padded("Liisa Lukija", 25));
  AreaTable table = makeAreaTable();
  table[1] = {1, "Yleinen", 0, 2, 0, 0, 1};
  EXPECT_EQ(readFile(r.install.path("DATA/TESTBBS.BBS")), formatAreaFile(1, table, 2));
}


// The same road under a UTF-8 locale and under C: the editor's file, the
// stored reply, the reply packet, the save dialog's directory and name.
struct LocaleCase {
  std::string locale;
  std::string editorGets;  // the file the editor was given
  std::string replyLine;   // the editor's line as the store keeps it
  std::string saveDirOnDisk, typedName, savedNameOnDisk;
  std::string shownSaveDir;  // how the save field shows the setting, when checked
};

TEST(TmuxCodePage, TextAndNamesAreConvertedAtTheEdgesOnlyUnderAUtf8Locale) {
  ASSERT_TRUE(TmuxSession::available()) << "tmux is missing";
  const std::string utf8Line = "T\xc3\xa4n\xc3\xa4\xc3\xa4n \xe2\x80\x93 \xe2\x80\x9chyv\xc3\xa4\xe2\x80\x9d";
  const std::vector<LocaleCase> cases = {
      {"C.UTF-8", ">K\xc3\xa4vin kaupassa.\r\n", "T\x84n\x84\x84n - \"hyv\x84\"", "S\xc3\x84IL\xc3\x96",
       "\xc3\xa4\xc3\xb6.txt", "\xc3\xa4\xc3\xb6.txt", "S\xc3\x84IL\xc3\x96/"},
      // LANG and LC_ALL C in a UTF-8 terminal: the screen draws UTF-8, and so
      // does every other edge.
      {"C", ">K\xc3\xa4vin kaupassa.\r\n", "T\x84n\x84\x84n - \"hyv\x84\"", "S\xc3\x84IL\xc3\x96",
       "\xc3\xa4\xc3\xb6.txt", "\xc3\xa4\xc3\xb6.txt", "S\xc3\x84IL\xc3\x96/"},
  };
  for (const LocaleCase& c : cases) {
    SCOPED_TRACE(c.locale);
    ReaderInstall r({"kvlluku", "kvlvast", "PKZIP"});
    r.setIni("S\x8eIL\x99/");  // code page 437, relative to the installation
    ASSERT_EQ(::mkdir(r.install.path(c.saveDirOnDisk).c_str(), 0755), 0);
    // The editor keeps a copy of what it got and adds a line in UTF-8.
    writeFile(r.install.path("editor.sh"), "locale charmap > " + r.install.path("charmap.txt") + "\ncp \"$1\" " +
                                               r.install.path("got.txt") + "\nprintf '" + [&] {
      std::string octal;
      for (unsigned char ch : utf8Line) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\%03o", ch);
        octal += ch < 0x80 && ch != '\\' && ch != '\'' ? std::string(1, static_cast<char>(ch)) : buf;
      }
      return octal;
    }() + "\\r\\n' >> \"$1\"\n");

    TmuxSession tmux(r.install.path("tmux.sock"));
    r.start(tmux, "TERM=xterm LANG=" + c.locale + " LC_ALL=" + c.locale);
    ASSERT_TRUE(tmux.waitFor("Testilauta")) << tmux.pane();
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.waitFor("Viesti yksi.")) << tmux.pane();
    tmux.keys({"Right", "Right"});
    ASSERT_TRUE(tmux.waitFor("vin kaupassa.")) << tmux.pane();

    tmux.keys({"F5"});
    ASSERT_TRUE(tmux.waitFor("Vastaus # 0")) << tmux.pane();
    tmux.keys({"F11"});
    ASSERT_TRUE(tmux.waitFor("hyv")) << tmux.pane();
    tmux.keys({"F10"});
    ASSERT_TRUE(tmux.waitGone("Vastaus # 0")) << tmux.pane();

    tmux.keys({"F9"});
    ASSERT_TRUE(tmux.waitFor("Talleta viesti tiedostoon")) << tmux.pane();
    if (!c.shownSaveDir.empty()) {
      EXPECT_TRUE(tmux.has(c.shownSaveDir)) << tmux.pane();
    }
    tmux.text(c.typedName);
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.waitGone("Talleta viesti tiedostoon")) << tmux.pane();
    // The note names the file as it was typed, shown in the locale's form.
    if (!c.shownSaveDir.empty()) {
      EXPECT_TRUE(tmux.waitFor("Viesti tallennettu tiedostoon " + c.shownSaveDir + c.typedName)) << tmux.pane();
    }

    tmux.escape();
    ASSERT_TRUE(tmux.waitFor("Viestipaketin")) << tmux.pane();
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.waitGone("Viestipaketin")) << tmux.pane();
    tmux.escape();
    ASSERT_TRUE(tmux.waitFor("EXIT=0")) << tmux.pane();

    EXPECT_EQ(readFile(r.install.path("got.txt")), c.editorGets);
    // The editor reads its file as it was written.
    EXPECT_EQ(readFile(r.install.path("charmap.txt")), "UTF-8\n");
    EXPECT_EQ(readFile(r.install.path("REPLY/TESTBBS.0")), ">K\x84vin kaupassa.\r\n" + c.replyLine + "\r\n");
    const std::string saved = readFile(r.install.path(c.saveDirOnDisk + "/" + c.savedNameOnDisk));
    EXPECT_NE(saved.find("K\x84vin kaupassa.\r\n"), std::string::npos) << saved;
    EXPECT_EQ(entryNames(r.install.path(c.saveDirOnDisk)), std::vector<std::string>({c.savedNameOnDisk}));

    const ProcessResult packed = r.install.run("kvlvast", {}, {}, {"LC_ALL=" + c.locale, "LANG=" + c.locale});
    ASSERT_EQ(packed.status, 0) << packed.out;
    std::vector<ZipMember> members;
    ASSERT_TRUE(readZip(r.install.path("VASTAUS/TESTBBS.REP"), members));
    ASSERT_EQ(members.size(), 1u);
    EXPECT_NE(members[0].bytes.find(">K\x84vin kaupassa." + E3 + c.replyLine + E3), std::string::npos)
        << members[0].bytes;
    // Nothing of UTF-8 reaches the packet: no lead byte of a letter or punctuation.
    EXPECT_EQ(members[0].bytes.find("\xc3"), std::string::npos);
    EXPECT_EQ(members[0].bytes.find("\xe2\x80"), std::string::npos);
  }
}

}  // namespace
}  // namespace kvl::test

namespace kvl::test {
namespace {

// On a terminal --version ends with a line break, so the prompt gets its own line.
TEST(TmuxVersion, EndsWithALineBreakOnATerminal) {
  ASSERT_TRUE(TmuxSession::available()) << "tmux is missing";
  TempInstall inst({"kvlavaa", "kvlvast", "kvlclean", "kvlinfo", "kvlluku"});
  TmuxSession tmux(inst.path("tmux.sock"));
  std::string command = "cd " + inst.dir();
  for (const char* p : {"kvlavaa", "kvlvast", "kvlclean", "kvlinfo", "kvlluku"})
    command += std::string(" && ./") + p + " --version && echo LOPPU";
  ASSERT_EQ(tmux.start(command + "; sleep 30").status, 0);
  ASSERT_TRUE(tmux.waitFor("KUVELON LUKIJA")) << tmux.pane();
  for (int row = 1; row <= 10; row += 2) {
    EXPECT_EQ(tmux.line(row + 1), "LOPPU") << tmux.pane();
    EXPECT_EQ(tmux.line(row).find("LOPPU"), std::string::npos) << tmux.pane();
  }
}

}  // namespace
}  // namespace kvl::test
