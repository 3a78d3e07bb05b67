// YHTEYDET.TXT: what a board line gives, and every kind of bad line named
// by its number while the other boards still run.
#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "tests/support/temp_install.h"
#include "transfer/boards_file.h"

namespace kvl {
namespace {

using namespace literals;

// The text mixes CRLF and bare LF line ends, so the parser must take both, and a trailing comment
// must not leak into the address or the options.
TEST(BoardsFile, BoardLinesGiveTheirFolderUserAndOptions) {
  const BoardsFile f = parseBoardsFile(
      "# kommentti\r\n"
      "\r\n"
      "mybbs ftps://kalle@bbs.example.org/   # loppukommentti\r\n"
      "TOINEN ftp://kalle@host:2121 tls=ei aikaraja=2 vain=nouto\n"
      "KOLMAS https://h/qwk/ pin=sha256//AbC+/= vain=lahetys rep=kolmas.rep\n"
      "NELJAS sftp://me@h/home/me/ pin=SHA256:AbCd\n");
  // gtest evaluates the streamed message only when the check fails, so errors[0] is not touched
  // while the list is empty.
  ASSERT_TRUE(f.errors.empty()) << f.errors[0];
  ASSERT_EQ(f.boards.size(), 4u);
  const BoardLine& a = f.boards[0];
  EXPECT_EQ(a.id, "MYBBS");
  EXPECT_EQ(a.lineNumber, 3);
  EXPECT_EQ(a.scheme, Scheme::Ftps);
  EXPECT_EQ(a.url, "ftps://kalle@bbs.example.org/");
  EXPECT_EQ(a.user, "kalle");
  EXPECT_EQ(a.host, "bbs.example.org");
  // Without rep= the name is built from the upper-cased id, so mybbs gives MYBBS.REP; a name given
  // with rep= keeps its case, as kolmas.rep does below.
  EXPECT_EQ(a.repName, "MYBBS.REP");
  EXPECT_TRUE(a.fetch && a.send && !a.plainFtp && a.pin.empty());
  const BoardLine& b = f.boards[1];
  EXPECT_EQ(b.url, "ftp://kalle@host:2121/");  // the folder always ends in '/'
  EXPECT_TRUE(b.plainFtp);
  EXPECT_EQ(b.timeoutSeconds, 2);
  EXPECT_TRUE(b.fetch && !b.send);
  const BoardLine& c = f.boards[2];
  EXPECT_EQ(c.pin, "sha256//AbC+/=");
  EXPECT_TRUE(!c.fetch && c.send);
  EXPECT_EQ(c.repName, "kolmas.rep");
  EXPECT_EQ(f.boards[3].pin, "AbCd");  // the SFTP host key's SHA256, bare
}

TEST(BoardsFile, BadLinesAreNamedByNumberAndSkipped) {
  struct Case {
    std::string line;
    std::string says;
  };
  // Messages are in code page 437, where \x84 is ä, so the expected fragments spell it that way.
  // The clash of tls=ei with pin= is tried in both orders, because it must be found whichever
  // option comes first.
  const std::vector<Case> cases = {
      {"LIIAN_PITKA ftp://h/", "BBS-tunnus ei kelpaa"},
      {"A/B ftp://h/", "BBS-tunnus ei kelpaa"},
      {"YKSIN", "puuttuu osoite"},
      {"X ftp://kalle:salainen@h/", "salasanaa ei kirjoiteta"},
      {"X gopher://h/", "ftp://, ftps://"},
      {"X https://h/?a=1", "?- tai #-osaa"},
      {"X ftps://h/ tls=ei", "tls=ei k\x84y vain ftp://"},
      {"X ftp://h/ pin=abc", "pin=sha256//"},
      {"X ftp://h/ pin=sha256//ei*kelpaa", "pin=sha256//"},
      {"X ftp://h/ tls=ei pin=sha256//AbCd", "pin= vaatii salatun"},
      {"X ftp://h/ pin=sha256//AbCd tls=ei", "pin= vaatii salatun"},
      {"X http://h/ pin=sha256//AbCd", "pin= vaatii salatun"},
      {"X ftp://h/ aikaraja=0", "aikaraja="},
      {"X ftp://h/ aikaraja=10s", "aikaraja="},
      {"X ftp://h/ rep=../x", "tuntematon valinta"},
      {"X ftp://h/ salasana=x", "tuntematon valinta: salasana=x"},
      {"X ftp://h/ vain=nouto vain=lahetys", "mit\x84\x84n"},
      {"X ftp://h/\x84", "merkki"},
  };
  for (const Case& c : cases) {
    const BoardsFile f = parseBoardsFile("OK ftp://h/\r\n" + c.line + "\r\nOK2 ftp://h/\r\n");
    ASSERT_EQ(f.errors.size(), 1u) << c.line;
    EXPECT_EQ(f.errors[0].rfind("YHTEYDET.TXT rivi 2: ", 0), 0u) << f.errors[0];
    EXPECT_NE(f.errors[0].find(c.says), std::string::npos) << c.line << " -> " << f.errors[0];
    EXPECT_NE(f.errors[0].find("rivi ohitetaan"), std::string::npos) << f.errors[0];
    ASSERT_EQ(f.boards.size(), 2u) << c.line;
    EXPECT_EQ(f.boards[1].id, "OK2");
  }
  const BoardsFile twice = parseBoardsFile("A ftp://h/\nb ftp://g/\na ftp://i/\n");
  ASSERT_EQ(twice.errors.size(), 1u);
  EXPECT_NE(twice.errors[0].find("rivi 3: BBS A on jo"), std::string::npos) << twice.errors[0];
  EXPECT_EQ(twice.boards.size(), 2u);
}

// The third text starts with the UTF-8 byte order mark, which must not become part of the board's
// id.
TEST(BoardsFile, ReadsUtf8AndCodePage437Alike) {
  // "vain=lähetys" in either encoding; a comment with ä in either.
  for (const std::string& text : {std::string("# h\xc3\xa4iri\xc3\xb6\nX ftp://h/ vain=l\xc3\xa4hetys\n"),
                                 std::string("# h\x84iri\x94\nX ftp://h/ vain=l\x84hetys\n"),
                                 std::string("\xef\xbb\xbfX ftp://h/ vain=lahetys\n")}) {
    const BoardsFile f = parseBoardsFile(text);
    ASSERT_TRUE(f.errors.empty()) << f.errors[0];
    ASSERT_EQ(f.boards.size(), 1u);
    // fetch turns false only if the option was understood as send-only, so this shows that each
    // spelling was recognised.
    EXPECT_FALSE(f.boards[0].fetch);
  }
}

TEST(BoardsFile, TheInstalledExampleHasNoBoardAndNoBadLine) {
  const BoardsFile f = parseBoardsFile(test::readFile(KVL_SOURCE_DIR "/scripts/yhteydet-esimerkki.txt"));
  EXPECT_TRUE(f.errors.empty()) << f.errors[0];
  EXPECT_TRUE(f.boards.empty());
  // Every example line, its '#' taken away, is a good board line.
  const std::string text = test::readFile(KVL_SOURCE_DIR "/scripts/yhteydet-esimerkki.txt");
  std::string examples;
  std::size_t pos = 0;
  int count = 0;
  // Each match is a newline, '#' and a space; stepping 3 past it reaches the example itself and
  // keeps the next search from finding the same match again.
  while ((pos = text.find("\n# ", pos)) != std::string::npos) {
    pos += 3;
    const std::string line = text.substr(pos, text.find('\n', pos) - pos);
    // Prose is left out: an example has an address, starts with A to Z and has its first space at
    // index 8 or lower, so an id of at most 8 characters.
    if (line.find("://") != std::string::npos && line.find(' ') < 9 && line[0] >= 'A' && line[0] <= 'Z') {
      examples += line + "\n";
      ++count;
    }
  }
  const BoardsFile uncommented = parseBoardsFile(examples);
  EXPECT_TRUE(uncommented.errors.empty()) << uncommented.errors[0];
  EXPECT_EQ(static_cast<int>(uncommented.boards.size()), count);
  // Without a lower bound the test would pass with count 0 if the loop above matched nothing.
  EXPECT_GE(count, 4);
}

}  // namespace
}  // namespace kvl
