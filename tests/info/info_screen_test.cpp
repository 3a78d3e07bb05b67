#include "info/info_screen.h"

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>

#include "info_fixture.h"
#include "tests/support/temp_dir_test.h"
#include "tests/support/temp_install.h"

namespace kvl {
namespace {

using test::kPrompt;

// Code page 437 bytes of the frame.
const std::string V = "\xBA", H = "\xCD", S = "\xB0";

std::string times(const std::string& piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

std::string framed(int before, const std::string& text, int after) {
  return " " + V + std::string(static_cast<std::size_t>(before), ' ') + text +
         std::string(static_cast<std::size_t>(after), ' ') + V + S + "\r\n";
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  if (at < text.size()) lines.push_back(text.substr(at));
  return lines;
}

TEST(BoxLine, CentresTheTextWithTheOddSpaceOnTheRight) {
  struct Case {
    std::string text;
    int before, after;
  };
  const Case cases[] = {
      {"Versio 0.10b", 31, 32},
      {"K U V E L O", 32, 32},
      {" ", 37, 37},
      {"", 37, 38},
      {std::string(74, 'a'), 0, 1},
      {std::string(75, 'b'), 0, 0},
      {std::string(76, 'c'), 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(boxLine(c.text), framed(c.before, c.text, c.after)) << c.text.size();
}

TEST(BoxLine, EightyCharacterTextPushesTheBorderPastColumnEighty) {
  const std::string text(80, 'x');
  const std::string line = boxLine(text);
  EXPECT_EQ(line, " " + V + text + V + S + "\r\n");
  // Columns: the blank, the border, 80 characters, the border at 83, the shade at 84.
  EXPECT_EQ(line.find(S), 83u);
}

class InfoScreenTest : public test::TempDirTest {
 protected:
  InfoScreenTest() : TempDirTest("kvl-info") {}
  std::string ini(const std::string& bytes) {
    test::writeFile(dir_ + "KUVELO.INI", bytes);
    return dir_ + "KUVELO.INI";
  }
};

TEST_F(InfoScreenTest, FrameShadowAndFixedLines) {
  const auto lines = splitLines(infoScreen(ini(test::crlfLines(
      {"KUVELO", "0.10b", "3", "4", "5", "6", "7", "8", "9", "Matti Meik\x84l\x84inen", "kotikone"}))));
  // Two empty lines, the top border, 17 box lines, the bottom, the shadow and one empty line.
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], " \xC9" + times(H, 75) + "\xBB");
  for (int row = 3; row <= 19; ++row) {
    const std::string& line = lines[static_cast<std::size_t>(row)];
    EXPECT_EQ(line.size(), 79u) << row;
    EXPECT_EQ(line.substr(0, 2), " " + V) << row;
    EXPECT_EQ(line.substr(77), V + S) << row;
    // Centred: the blanks on the right are as many as on the left, or one more.
    const std::string inner = line.substr(2, 75);
    const std::size_t left = inner.find_first_not_of(' ');
    if (left == std::string::npos) continue;
    const std::size_t right = 75 - 1 - inner.find_last_not_of(' ');
    EXPECT_TRUE(right == left || right == left + 1) << row << ": " << inner;
  }
  EXPECT_EQ(lines[3], framed(37, " ", 37).substr(0, 79));
  EXPECT_EQ(lines[4], framed(32, "K U V E L O", 32).substr(0, 79));
  EXPECT_EQ(lines[5], lines[3]);
  EXPECT_EQ(lines[6], framed(31, "Versio 0.10b", 32).substr(0, 79));
  EXPECT_EQ(lines[7], boxLine("Suomalainen QWK-lukija").substr(0, 79));
  EXPECT_EQ(lines[9], lines[3]);
  EXPECT_EQ(lines[17], lines[3]);
  EXPECT_EQ(lines[18], boxLine("D# Matti Meik\x84l\x84inen kotikone").substr(0, 79));
  EXPECT_EQ(lines[19], lines[3]);
  // The notice line and the seven-line notice have words in them.
  for (int row : {8, 10, 11, 12, 13, 14, 15, 16}) EXPECT_NE(lines[static_cast<std::size_t>(row)], lines[3]) << row;
  EXPECT_EQ(lines[20], " \xC8" + times(H, 75) + "\xBC" + S);
  EXPECT_EQ(lines[21], "   " + times(S, 76));
  EXPECT_EQ(lines[22], "");
}

// The version and D# lines, or nullopt for a line left out.
struct IniCase {
  const char* name;
  std::optional<std::string> bytes;  // nullopt: no KUVELO.INI
  std::string version;
  std::optional<std::string> dLine;
};

TEST_F(InfoScreenTest, VersionAndDLineFollowTheStreamState) {
  const std::vector<std::string> nine = {"KUVELO", "0.10b", "3", "4", "5", "6", "7", "8", "9"};
  auto lines = [&](std::vector<std::string> extra) {
    std::vector<std::string> all = nine;
    all.insert(all.end(), extra.begin(), extra.end());
    return test::crlfLines(all);
  };
  const IniCase cases[] = {
      {"eleven lines", lines({"Kymmenes", "Yhdestoista"}), "Versio 0.10b", "D# Kymmenes Yhdestoista"},
      {"ten lines, the last with its line end", lines({"Kymmenes"}), "Versio 0.10b", "D# Kymmenes "},
      {"ten lines, the last without a line end", lines({}) + "Kymmenes", "Versio 0.10b", std::nullopt},
      {"eleven lines, the last without a line end", lines({"Kymmenes"}) + "Yksitoista", "Versio 0.10b",
       "D# Kymmenes Yksitoista"},
      {"nine lines", lines({}), "Versio 0.10b", std::nullopt},
      {"two lines", test::crlfLines({"KUVELO", "0.10b"}), "Versio 0.10b", std::nullopt},
      {"two lines, the second without a line end", "KUVELO\r\n0.10b", "Versio 0.10b", std::nullopt},
      {"the file ends within line 1", "1.5", "Versio 1.5", std::nullopt},
      {"empty file", "", "Versio ", std::nullopt},
      {"no file", std::nullopt, "Versio 0.xx", std::nullopt},
      {"a directory", std::nullopt, "Versio 0.xx", std::nullopt},
      // 59 characters of line 2 are taken; its rest counts as line 3, so
      // line 9 is shown as line 10 and line 10 as line 11.
      {"long line 2 shifts the later lines",
       test::crlfLines({"KUVELO", std::string(59, 'v') + "rest", "3", "4", "5", "6", "7", "8", "L9", "L10"}),
       "Versio " + std::string(59, 'v'), "D# L9 L10"},
      // A line 10 beyond 63 characters: its rest is line 11.
      {"long line 10", lines({std::string(63, 'k') + "loput", "L11"}), "Versio 0.10b",
       "D# " + std::string(63, 'k') + " loput"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir_ + "KUVELO.INI";
    ::remove(path.c_str());
    if (c.bytes) test::writeFile(path, *c.bytes);
    else if (std::string(c.name) == "a directory") ::mkdir(path.c_str(), 0755);
    const auto shown = splitLines(infoScreen(path));
    ASSERT_EQ(shown.size(), c.dLine ? 23u : 22u);
    EXPECT_EQ(shown[6] + "\r\n", boxLine(c.version));
    if (c.dLine) {
      EXPECT_EQ(shown[18] + "\r\n", boxLine(*c.dLine));
      EXPECT_EQ(shown[17], shown[19]);
    } else {
      EXPECT_EQ(shown[17], shown[18]);  // two blank box lines meet where the D# line would be
    }
  }
}

// A console that records what is written and counts key waits.
struct FakeConsole {
  std::string out;
  int keys = 0;
  std::vector<std::size_t> waitedAt;  // how much had been written at each wait
  ConsoleWriter writer() {
    return [this](std::string_view text) { out += text; };
  }
  KeyWaiter waiter() {
    return [this] {
      ++keys;
      waitedAt.push_back(out.size());
      return -1;  // end of input: the wait returns at once
    };
  }
};

class PagerTest : public InfoScreenTest {
 protected:
  std::string readme(int lines, const std::string& lineEnd = "\r\n") {
    std::string text;
    for (int i = 1; i <= lines; ++i) text += "Rivi " + std::to_string(i) + lineEnd;
    test::writeFile(dir_ + "LUEMINUT.TXT", text);
    return dir_ + "LUEMINUT.TXT";
  }
  static std::string shown(int from, int to) {
    std::string out;
    for (int i = from; i <= to; ++i) out += "Rivi " + std::to_string(i) + "\r\n";
    return out;
  }
  std::string page(const std::string& path) {
    pageReadme(path, console_.writer(), console_.waiter());
    return console_.out;
  }
  FakeConsole console_;
};

TEST_F(PagerTest, TwoLineReadmeShowsOnePromptAndAnEmptyLine) {
  EXPECT_EQ(page(readme(2)), kPrompt + "\r\n" + "\r\n");
  EXPECT_EQ(console_.keys, 1);
}

TEST_F(PagerTest, FiftyLineReadmeInPagesOfTwentyThree) {
  EXPECT_EQ(page(readme(50)), kPrompt + "\r\n" + shown(3, 25) + kPrompt + "\r\n" + shown(26, 48) + kPrompt + "\r\n" +
                                  shown(49, 50) + "\r\n");
  EXPECT_EQ(console_.keys, 3);
}

TEST_F(PagerTest, FullLastPageStillEndsWithPromptAndEmptyLine) {
  // 23 shown lines fill the page; the next read is the one that meets the end.
  EXPECT_EQ(page(readme(25)), kPrompt + "\r\n" + shown(3, 25) + kPrompt + "\r\n" + "\r\n");
  EXPECT_EQ(console_.keys, 2);
}

TEST_F(PagerTest, LastLineWithoutLineEndEndsThePager) {
  test::writeFile(dir_ + "LUEMINUT.TXT", "a\r\nb\r\nkolmas\r\nviimeinen");
  EXPECT_EQ(page(dir_ + "LUEMINUT.TXT"), kPrompt + "\r\n" + "kolmas\r\nviimeinen\r\n");
}

TEST_F(PagerTest, HundredCharacterLineIsTwoOutputLinesAndTwoRowsOfThePage) {
  std::string text = "otsikko\r\n\r\n" + std::string(100, 'p') + "\r\n";
  for (int i = 4; i <= 30; ++i) text += "Rivi " + std::to_string(i) + "\r\n";
  test::writeFile(dir_ + "LUEMINUT.TXT", text);
  // The long line takes two of the page's 23 rows, so the page ends at line 24.
  EXPECT_EQ(page(dir_ + "LUEMINUT.TXT"), kPrompt + "\r\n" + std::string(79, 'p') + "\r\n" + std::string(21, 'p') +
                                             "\r\n" + shown(4, 24) + kPrompt + "\r\n" + shown(25, 30) + "\r\n");
}

TEST_F(PagerTest, MissingReadmeShowsNothingAndWaitsForNoKey) {
  EXPECT_EQ(page(dir_ + "LUEMINUT.TXT"), "");
  EXPECT_EQ(console_.keys, 0);
}

TEST_F(PagerTest, KeyIsWaitedForRightAfterEachPrompt) {
  const std::string out = page(readme(30));
  ASSERT_EQ(console_.waitedAt.size(), 2u);
  EXPECT_EQ(console_.waitedAt[0], kPrompt.size());
  const std::size_t second = out.find(kPrompt, 1);
  EXPECT_EQ(console_.waitedAt[1], second + kPrompt.size());
  EXPECT_EQ(out.substr(second - 9, 9), "Rivi 25\r\n");
}

}  // namespace
}  // namespace kvl
