// Where the programs meet a Linux desktop, through the real programs: the
// reader in tmux on a terminal whose description has no F5-F12, the
// text and names that cross into a UTF-8 locale, and write-ini.sh.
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


// scripts/write-ini.sh run on `dir` with the extra environment entries.
ProcessResult writeIni(const std::string& dir, const std::vector<std::string>& env) {
  return runProcess({"/bin/bash", KVL_SOURCE_DIR "/scripts/write-ini.sh", dir}, {}, "/", env);
}

void copyProgram(const std::string& name, const std::string& dir) {
  writeFile(dir + name, readFile(binDir() + name));
  ::chmod((dir + name).c_str(), 0755);
}

class WriteIni : public ::testing::Test {
 protected:
  void TearDown() override { removeTree(base); }
  std::string base = makeTempDir("kvl-ini");
};

TEST_F(WriteIni, AnInstallationPathWithCp437LettersRoundTripsAndTheProgramsFindTheirFiles) {
  const std::string dir = base + "K\xc3\xa4ytt\xc3\xa4j\xc3\xa4/";
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  for (const char* sub : {"DATA", "REPLY"}) ::mkdir((dir + sub).c_str(), 0755);
  copyProgram("kvlavaa", dir);
  copyProgram("PKUNZIP", dir);

  const ProcessResult written = writeIni(dir, {"LC_ALL=C.UTF-8", "LANG=C.UTF-8", "VISUAL=joe -nobackups", "EDITOR="});
  ASSERT_EQ(written.status, 0) << written.out;
  const std::string cp437Dir = base + "K\x84ytt\x84j\x84/";
  EXPECT_EQ(readFile(dir + "KUVELO.INI"),
            crlfLines({"KUVELO", "1.0", cp437Dir + "PAKETIT/", cp437Dir + "VASTAUKSET/", cp437Dir, "joe -nobackups",
                       "TALLENNETUT/", cp437Dir, "Ei", "Linux-asennus", ""}));
  for (const char* sub : {"PAKETIT", "VASTAUKSET", "TALLENNETUT"}) EXPECT_TRUE(isDirectory(dir + sub)) << sub;

  // kvlavaa finds the packet, PKUNZIP and its work directory through them.
  QwkPacket packet;
  packet.messages.resize(1);
  packet.messages[0].lines = {"Tervehdys"};
  ASSERT_TRUE(writeQwkZip(dir + "PAKETIT/TESTBBS.QWK", packet.files()));
  const ProcessResult imported = runProcess({dir + "kvlavaa"}, {}, "/", {"LC_ALL=C.UTF-8", "LANG=C.UTF-8"});
  ASSERT_EQ(imported.status, 0) << imported.out;
  EXPECT_EQ(readIndex(dir + "DATA/TESTBBS.IND").size(), 1u) << imported.out;
}

TEST_F(WriteIni, APathCodePage437CannotHoldIsRefusedInFinnish) {
  const std::string dir = base + "Euro\xe2\x82\xac/";
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  const ProcessResult written = writeIni(dir, {"LC_ALL=C.UTF-8", "LANG=C.UTF-8"});
  EXPECT_NE(written.status, 0);
  EXPECT_NE(written.out.find("Polussa on merkki, jota KUVELO.INI-tiedoston merkist\xc3\xb6 (koodisivu 437) ei tunne: " +
                             dir + "PAKETIT/"),
            std::string::npos)
      << written.out;
  EXPECT_FALSE(fileExists(dir + "KUVELO.INI"));
  EXPECT_EQ(entryNames(dir), std::vector<std::string>());
}

TEST_F(WriteIni, TheEditorComesFromVisualThenEditorThenTheFirstOfNanoAndViFound) {
  // A PATH of its own: the tools the script needs and the editors a case has.
  const std::string tools = base + "tools/";
  ASSERT_EQ(::mkdir(tools.c_str(), 0755), 0);
  for (const char* tool : {"mkdir", "wc", "locale", "iconv"}) {
    const ProcessResult where = runProcess({"/bin/sh", "-c", std::string("command -v ") + tool});
    ASSERT_EQ(where.status, 0) << tool;
    ASSERT_EQ(::symlink(where.out.substr(0, where.out.find('\n')).c_str(), (tools + tool).c_str()), 0) << tool;
  }
  struct Case {
    std::string visual, editor;
    std::vector<std::string> found;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"gvim -f", "emacs", {"nano", "vi"}, "gvim -f"},
      {"", "emacs -nw", {"nano", "vi"}, "emacs -nw"},
      {"", "", {"nano", "vi"}, "nano"},
      {"", "", {"vi"}, "vi"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const std::string path = base + "path" + std::to_string(n) + "/";
    const std::string dir = base + "install" + std::to_string(n++) + "/";
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    for (const std::string& e : c.found) {
      writeFile(path + e, "#!/bin/sh\n");
      ::chmod((path + e).c_str(), 0755);
    }
    const ProcessResult written =
        writeIni(dir, {"LC_ALL=C", "PATH=" + path + ":" + tools, "VISUAL=" + c.visual, "EDITOR=" + c.editor});
    ASSERT_EQ(written.status, 0) << written.out;
    const std::string ini = readFile(dir + "KUVELO.INI");
    EXPECT_NE(ini.find("\r\n" + dir + "\r\n" + c.expected + "\r\nTALLENNETUT/\r\n"), std::string::npos) << ini;
  }
}

}  // namespace
}  // namespace kvl::test

namespace kvl::test {
namespace {

// The build tree the programs were built in (bin/ under it).
std::string buildDir() {
  std::string bin = binDir();
  while (!bin.empty() && bin.back() == '/') bin.pop_back();
  return bin.substr(0, bin.rfind('/') + 1);
}

class InstallScript : public ::testing::Test {
 protected:
  void TearDown() override { removeTree(base); }
  ProcessResult install(const std::string& prefix) const {
    return runProcess({"/bin/bash", KVL_SOURCE_DIR "/scripts/install.sh", buildDir(), prefix}, {}, "/",
                      {"LC_ALL=C.UTF-8", "LANG=C.UTF-8", "VISUAL=nano"});
  }
  std::string base = makeTempDir("kvl-install-script");
};

// A path KUVELO.INI cannot hold is refused before anything is copied.
TEST_F(InstallScript, ARefusedPathCopiesNothing) {
  const std::string prefix = base + "Euro\xe2\x82\xac";
  const ProcessResult r = install(prefix);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("koodisivu 437"), std::string::npos) << r.out;
  EXPECT_FALSE(fileExists(prefix));
}

// The last lines say where the packets go and how to start.
TEST_F(InstallScript, SaysWhereToPutPacketsAndHowToStart) {
  const std::string prefix = base + "kuvelo";
  const ProcessResult r = install(prefix);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Lataa QWK-paketit hakemistoon " + prefix + "/PAKETIT/\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(prefix + "/kvlavaa"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(prefix + "/kvlluku"), std::string::npos) << r.out;
  EXPECT_TRUE(isDirectory(prefix + "/PAKETIT"));
}

// make demo keeps the base and replies of an earlier demo; --fresh starts over.
TEST_F(InstallScript, DemoKeepsEarlierRepliesUnlessAskedToStartOver) {
  const std::string demo = base + "demo";
  auto runDemo = [&](const std::vector<std::string>& extra) {
    std::vector<std::string> argv{"/bin/bash", KVL_SOURCE_DIR "/scripts/demo.sh", buildDir()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return runProcess(argv, {}, "/", {"LC_ALL=C.UTF-8", "LANG=C.UTF-8", "VISUAL=nano", "KVL_DEMO_DIR=" + demo}, 120);
  };
  ProcessResult first = runDemo({});
  ASSERT_EQ(first.status, 0) << first.out;
  writeFile(demo + "/REPLY/OMA.TXT", "kirjoitettu\r\n");
  ProcessResult second = runDemo({});
  ASSERT_EQ(second.status, 0) << second.out;
  EXPECT_EQ(readFile(demo + "/REPLY/OMA.TXT"), "kirjoitettu\r\n");
  ProcessResult fresh = runDemo({"--fresh"});
  ASSERT_EQ(fresh.status, 0) << fresh.out;
  EXPECT_FALSE(fileExists(demo + "/REPLY/OMA.TXT"));
}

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
