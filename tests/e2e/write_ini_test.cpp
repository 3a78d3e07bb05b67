// scripts/write-ini.sh, the installation's settings written for a Linux
// desktop: paths in code page 437 under a UTF-8 locale, and the editor.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archiver/zip_archive.h"
#include "common/message_entry.h"
#include "platform/file_io.h"
#include "tests/support/board.h"
#include "tests/support/qwk_packet.h"
#include "tests/support/temp_install.h"

namespace kvl::test {
namespace {

// scripts/write-ini.sh run on `dir` with the extra environment entries.
ProcessResult writeIni(const std::string& dir, const std::vector<std::string>& env) {
  // KVL_SOURCE_DIR has to be a string literal, since it is joined to the script's path by literal
  // concatenation.
  return runProcess({"/bin/bash", KVL_SOURCE_DIR "/scripts/write-ini.sh", dir}, {}, "/", env);
}

// Writing the bytes into a new file does not carry over the execute bit, hence the chmod. Both
// directories are joined to the name as they are, so `dir` must end in a slash.
void copyProgram(const std::string& name, const std::string& dir) {
  writeFile(dir + name, readFile(binDir() + name));
  ::chmod((dir + name).c_str(), 0755);
}

// Each test gets a fresh `base` and keeps all it creates under it; TearDown removes the tree even
// when an ASSERT has ended the test early.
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

  // VISUAL carries an argument, which must reach the settings together with the command.
  const ProcessResult written = writeIni(dir, {"LC_ALL=C.UTF-8", "LANG=C.UTF-8", "VISUAL=joe -nobackups", "EDITOR="});
  ASSERT_EQ(written.status, 0) << written.out;
  // The same directory in code page 437: each a-umlaut is the one byte 84 here, but the two bytes
  // C3 A4 in the name on disk.
  const std::string cp437Dir = base + "K\x84ytt\x84j\x84/";
  EXPECT_EQ(readFile(dir + "KUVELO.INI"),
            crlfLines({"KUVELO", "1.0", cp437Dir + "PAKETIT/", cp437Dir + "VASTAUKSET/", cp437Dir, "joe -nobackups",
                       "TALLENNETUT/", cp437Dir, "Ei", "Linux-asennus", ""}));
  // The test made only DATA and REPLY, so these three directories come from the script.
  for (const char* sub : {"PAKETIT", "VASTAUKSET", "TALLENNETUT"}) EXPECT_TRUE(isDirectory(dir + sub)) << sub;

  // kvlavaa finds the packet, PKUNZIP and its work directory through them.
  QwkPacket packet;
  packet.messages.resize(1);
  packet.messages[0].lines = {"Tervehdys"};
  ASSERT_TRUE(writeQwkZip(dir + "PAKETIT/TESTBBS.QWK", packet.files()));
  // The settings hold the 437 bytes while the disk has the UTF-8 name, so the import succeeds only
  // if the programs convert the paths back.
  const ProcessResult imported = runProcess({dir + "kvlavaa"}, {}, "/", {"LC_ALL=C.UTF-8", "LANG=C.UTF-8"});
  ASSERT_EQ(imported.status, 0) << imported.out;
  EXPECT_EQ(readIndex(dir + "DATA/TESTBBS.IND").size(), 1u) << imported.out;
}

TEST_F(WriteIni, APathCodePage437CannotHoldIsRefusedInFinnish) {
  // The euro sign, E2 82 AC in UTF-8, has no code in code page 437.
  const std::string dir = base + "Euro\xe2\x82\xac/";
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  const ProcessResult written = writeIni(dir, {"LC_ALL=C.UTF-8", "LANG=C.UTF-8"});
  EXPECT_NE(written.status, 0);
  EXPECT_NE(written.out.find("Polussa on merkki, jota KUVELO.INI-tiedoston merkist\xc3\xb6 (koodisivu 437) ei tunne: " +
                             dir + "PAKETIT/"),
            std::string::npos)
      << written.out;
  EXPECT_FALSE(fileExists(dir + "KUVELO.INI"));
  // The refusal comes before anything is created: not even the packet directories are left behind.
  EXPECT_EQ(entryNames(dir), std::vector<std::string>());
}

TEST_F(WriteIni, TheEditorComesFromVisualThenEditorThenTheFirstOfNanoAndViFound) {
  // A PATH of its own: the tools the script needs and the editors a case has.
  const std::string tools = base + "tools/";
  ASSERT_EQ(::mkdir(tools.c_str(), 0755), 0);
  for (const char* tool : {"mkdir", "wc", "locale", "iconv"}) {
    // This lookup uses the test's own PATH; the output is cut at its newline to give the link's
    // target.
    const ProcessResult where = runProcess({"/bin/sh", "-c", std::string("command -v ") + tool});
    ASSERT_EQ(where.status, 0) << tool;
    ASSERT_EQ(::symlink(where.out.substr(0, where.out.find('\n')).c_str(), (tools + tool).c_str()), 0) << tool;
  }
  struct Case {
    std::string visual, editor;
    std::vector<std::string> found;
    std::string expected;
  };
  // Neither gvim nor emacs exists on the case's PATH, so a set variable is taken without a search.
  // The last two rows leave both empty and differ only in whether nano is found.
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
    // The increment waits for this second use, so path0 goes with install0.
    const std::string dir = base + "install" + std::to_string(n++) + "/";
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    for (const std::string& e : c.found) {
      writeFile(path + e, "#!/bin/sh\n");
      ::chmod((path + e).c_str(), 0755);
    }
    // PATH leaves out the system directories, otherwise the machine's own nano or vi could decide
    // the result.
    const ProcessResult written =
        writeIni(dir, {"LC_ALL=C", "PATH=" + path + ":" + tools, "VISUAL=" + c.visual, "EDITOR=" + c.editor});
    ASSERT_EQ(written.status, 0) << written.out;
    const std::string ini = readFile(dir + "KUVELO.INI");
    // The neighbouring lines and their CRLFs pin the editor to its place and make the match cover
    // its whole line.
    EXPECT_NE(ini.find("\r\n" + dir + "\r\n" + c.expected + "\r\nTALLENNETUT/\r\n"), std::string::npos) << ini;
  }
}

}  // namespace
}  // namespace kvl::test
