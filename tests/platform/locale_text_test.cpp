// The locale is asked once per process, so each case runs in a child of its
// own with the environment it needs.
#include "platform/locale_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/file_io.h"
#include "tests/support/temp_install.h"

namespace kvl {
namespace {

void useLocale(const char* name) {
  ::unsetenv("LC_CTYPE");
  ::unsetenv("LANG");
  ::setenv("LC_ALL", name, 1);
}

// Ends the child: 0 when every check held, else the number of the first failed.
#define CHILD_CHECK(n, cond) \
  if (!(cond)) std::_Exit(n)

TEST(LocaleTextDeathTest, NamesUnderUtf8) {
  EXPECT_EXIT(
      {
        useLocale("C.UTF-8");
        CHILD_CHECK(1, localeIsUtf8());
        // "SÄILÖ/äö.txt" as KUVELO.INI and the save field hold it.
        CHILD_CHECK(2, fileSystemName("S\x8eIL\x99/\x84\x94.txt") == "SÄILÖ/äö.txt");
        CHILD_CHECK(3, nameFromFileSystem("SÄILÖ/äö.txt") == "S\x8eIL\x99/\x84\x94.txt");
        CHILD_CHECK(4, fileSystemName("KUVELO$/TESTBBS.MSG") == "KUVELO$/TESTBBS.MSG");
        // A name the file system holds that is not UTF-8 keeps its bytes.
        CHILD_CHECK(5, nameFromFileSystem("a\xe4.qwk") == "a\xe4.qwk");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(LocaleTextDeathTest, OtherLocalesPassBytes) {
  EXPECT_EXIT(
      {
        useLocale("C");
        CHILD_CHECK(1, !localeIsUtf8());
        CHILD_CHECK(2, fileSystemName("S\x8eIL\x99") == "S\x8eIL\x99");
        CHILD_CHECK(3, nameFromFileSystem("SÄILÖ") == "SÄILÖ");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The reply text on its way to the editor and back.
TEST(LocaleTextDeathTest, EditorFileRoundTrip) {
  const std::string dir = test::makeTempDir("kvl-locale");
  const std::string path = dir + "TESTBBS.1";
  const std::string quote = " AA> K\x84vin kaupassa \xcd\xcd\r\n\r\n";
  EXPECT_EXIT(
      {
        useLocale("C.UTF-8");
        CHILD_CHECK(1, writeWholeFile(path, quote));
        CHILD_CHECK(2, textFileToEditor(path));
        std::string text;
        CHILD_CHECK(3, readWholeFile(path, text) && text == " AA> Kävin kaupassa ══\r\n\r\n");
        // What the editor added: a Finnish letter, curly quotes, a euro sign.
        CHILD_CHECK(4, appendToFile(path, "Hyvä “idea” 5 €\r\n"));
        CHILD_CHECK(5, textFileFromEditor(path));
        CHILD_CHECK(6, readWholeFile(path, text) && text == quote + "Hyv\x84 \"idea\" 5 ?\r\n");
        // Twice back is harmless, and a missing file is no failure.
        CHILD_CHECK(7, textFileFromEditor(path));
        CHILD_CHECK(8, readWholeFile(path, text) && text == quote + "Hyv\x84 \"idea\" 5 ?\r\n");
        CHILD_CHECK(9, textFileToEditor(dir + "NONE") && textFileFromEditor(dir + "NONE"));
        CHILD_CHECK(10, !fileExists(dir + "NONE"));
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  test::removeTree(dir);
}

TEST(LocaleTextDeathTest, EditorFileUntouchedUnderOtherLocales) {
  const std::string dir = test::makeTempDir("kvl-locale");
  const std::string path = dir + "TESTBBS.1";
  EXPECT_EXIT(
      {
        useLocale("C");
        CHILD_CHECK(1, writeWholeFile(path, "K\x84vin\r\n"));
        CHILD_CHECK(2, textFileToEditor(path));
        std::string text;
        CHILD_CHECK(3, readWholeFile(path, text) && text == "K\x84vin\r\n");
        CHILD_CHECK(4, writeWholeFile(path, "Kävin\r\n"));
        CHILD_CHECK(5, textFileFromEditor(path));
        CHILD_CHECK(6, readWholeFile(path, text) && text == "Kävin\r\n");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  test::removeTree(dir);
}

}  // namespace
}  // namespace kvl
