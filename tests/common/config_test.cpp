/*
 * Checks how three readers take their settings from one line-based file, KUVELO.INI. A setting is
 * known by its line number alone, so the tests start from the same nine lines, change one, and see
 * what each reader makes of it. The reader accepts a file of just two lines, while the packer
 * needs eight lines and the importer nine, with the last one ended by its line break.
 */
#include "common/config.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir_test.h"
#include "tests/support/temp_install.h"

namespace kvl {
namespace {

class ConfigTest : public test::TempDirTest {
 protected:
  ConfigTest() : TempDirTest("kvl-config") {}
  std::string ini(const std::string& bytes) {
    test::writeFile(dir_ + "KUVELO.INI", bytes);
    return dir_ + "KUVELO.INI";
  }
};

// Element i is line i + 1 of the file: 3 is the packet directory, 4 the reply packets, 5 the
// packer programs, 6 the editor, 7 the save directory, 8 the work directory and 9 the delete flag.
std::vector<std::string> nineLines() {
  return {"KUVELO", "1.00", "C:\\QWK\\DL\\", "C:\\QWK\\UL\\", "", "edit", "C:\\VIESTIT", "C:\\TEMP\\", "K"};
}

TEST_F(ConfigTest, ReaderTakesItsLines) {
  Config c;
  auto lines = nineLines();
  lines[1] = "123456789012";
  ASSERT_EQ(readReaderConfig(c, ini(test::crlfLines(lines))), ConfigResult::Ok);
  EXPECT_EQ(c.version, "12345678");
  EXPECT_EQ(c.editorCommand, "edit");
  EXPECT_EQ(c.saveDir, "C:/VIESTIT/");
}

TEST_F(ConfigTest, ReaderSaveDirRepair) {
  // The result has at most 60 characters with its closing slash, so 70 a's become 59 and a slash.
  // A slash already there is not doubled.
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\VIESTIT", "C:/VIESTIT/"}, {"C:\\VIESTIT\\", "C:/VIESTIT/"}, {"", "/"},
      {std::string(70, 'a'), std::string(59, 'a') + "/"}, {"/home/u/saved/", "/home/u/saved/"}};
  for (const auto& [line7, expected] : cases) {
    auto lines = nineLines();
    lines[6] = line7;
    Config c;
    readReaderConfig(c, ini(test::crlfLines(lines)));
    EXPECT_EQ(c.saveDir, expected) << line7;
  }
}

TEST_F(ConfigTest, ReaderWithTwoLinesStartsWithEmptySettings) {
  Config c;
  ASSERT_EQ(readReaderConfig(c, ini("x\r\n0.10b\r\n")), ConfigResult::Ok);
  EXPECT_EQ(c.version, "0.10b");
  EXPECT_EQ(c.editorCommand, "");
  EXPECT_EQ(c.saveDir, "/");
}

TEST_F(ConfigTest, LongLineShiftsLaterSettings) {
  auto lines = nineLines();
  lines[2] = std::string(70, 'p');  // over the importer's 63
  Config c;
  ASSERT_EQ(readImporterConfig(c, ini(test::crlfLines(lines))), ConfigResult::Ok);
  EXPECT_EQ(c.packetDir, std::string(63, 'p'));
  EXPECT_EQ(c.pkzipDir, "C:/QWK/UL/");  // line 4 read where line 5 was expected
}

TEST_F(ConfigTest, ImporterDeletePacketsFlag) {
  // The answer is compared with its case: a small k turns the flag off, as an empty line does.
  const std::pair<std::string, bool> cases[] = {{"Kyll\x84", true}, {"kyll\x84", false}, {"E", false}, {"", false}};
  for (const auto& [line9, expected] : cases) {
    auto lines = nineLines();
    lines[8] = line9;
    Config c;
    ASSERT_EQ(readImporterConfig(c, ini(test::crlfLines(lines))), ConfigResult::Ok) << line9;
    EXPECT_EQ(c.deletePackets, expected) << line9;
  }
}

TEST_F(ConfigTest, ImporterSettingsAndPrefix) {
  Config c;
  ASSERT_EQ(readImporterConfig(c, ini(test::crlfLines(nineLines()))), ConfigResult::Ok);
  EXPECT_EQ(c.version, "1.00");
  EXPECT_EQ(c.packetDir, "C:/QWK/DL/");
  EXPECT_EQ(c.unpackPrefix, "PKUNZIP ");
  EXPECT_EQ(c.workDir, "C:/TEMP/");
}

TEST_F(ConfigTest, ImporterNeedsLineNineWithItsLineBreak) {
  std::string bytes = test::crlfLines(nineLines());
  Config c;
  EXPECT_EQ(readImporterConfig(c, ini(bytes.substr(0, bytes.size() - 2))), ConfigResult::Damaged);
  EXPECT_EQ(readImporterConfig(c, ini("x\r\n1.00\r\n")), ConfigResult::Damaged);
  EXPECT_EQ(readImporterConfig(c, dir_ + "NONE.INI"), ConfigResult::Missing);
}

TEST_F(ConfigTest, PackerStopsAfterLineEight) {
  auto lines = nineLines();
  lines[4] = "C:\\PK\\";
  lines.resize(8);
  Config c;
  ASSERT_EQ(readPackerConfig(c, "", ini(test::crlfLines(lines))), ConfigResult::Ok);
  EXPECT_EQ(c.replyPacketDir, "C:/QWK/UL/");
  EXPECT_EQ(c.packPrefix, "C:/PK/PKZIP ");
  EXPECT_EQ(c.workDir, "C:/TEMP/");
  std::string bytes = test::crlfLines(lines);
  EXPECT_EQ(readPackerConfig(c, "", ini(bytes.substr(0, bytes.size() - 2))), ConfigResult::Damaged);
}

}  // namespace
}  // namespace kvl
