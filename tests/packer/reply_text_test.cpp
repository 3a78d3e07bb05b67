// Gathering a reply's text and reporting a failed PKZIP, in-process.
#include <cerrno>

#include <gtest/gtest.h>

#include "platform/console.h"
#include "packer/reply_packet.h"
#include "packer/zip_packet.h"
#include "platform/cp437.h"
#include "tests/support/temp_install.h"

namespace kvl {
namespace {

using namespace kvl::literals;

// Each piece holds at most 79 characters and is closed by one \xe3, even when the file lacks the
// last line end. A line of exactly 79 or 158 characters gets no empty piece after it.
TEST(ReplyText, LinesPiecesAndTheEndOfTheFile) {
  const std::string a79(79, 'a'), a158(158, 'a'), a40000(40000, 'a');
  std::string fourHundredPieces;
  // 79 characters and the \xe3 make 80 bytes, and 400 * 80 = 32 000. Without the limit, 40 000
  // characters would give 507 pieces.
  for (int i = 0; i < 400; ++i) fourHundredPieces += a79 + "\xe3";
  struct Case {
    const char* what;
    std::string file, text;
  };
  const std::vector<Case> cases = {
      {"two lines", "Hei\r\nKiitos\r\n", "Hei\xe3Kiitos\xe3"},
      {"empty file", "", ""},
      {"last line without a line end", "Hei\r\nloppu", "Hei\xe3loppu\xe3"},
      {"empty lines", "\r\n\r\nx\r\n", "\xe3\xe3x\xe3"},
      {"bare LF", "Hei\nKiitos\n", "Hei\xe3Kiitos\xe3"},
      {"79 characters are one piece", a79 + "\r\nb\r\n", a79 + "\xe3" + "b\xe3"},
      {"80 characters are two", a79 + "a\r\n", a79 + "\xe3" + "a\xe3"},
      {"158 characters are two", a158 + "\r\nb", a79 + "\xe3" + a79 + "\xe3" + "b\xe3"},
      {"end-of-file byte", "Hei\r\n\x1aKiitos\r\n", "Hei\xe3"},
      // 400 pieces of 80 bytes reach 32 000 exactly; the rest is left out.
      {"one line of 40 000", a40000 + "\r\n", fourHundredPieces},
  };
  std::string dir = test::makeTempDir("kvl-packer");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same file is overwritten for each case, so the reader must be opened after this.
    test::writeFile(dir + "R.0", c.file);
    TextReader in(dir + "R.0");
    EXPECT_EQ(gatherReplyText(in), c.text);
  }
  test::removeTree(dir);
}

TEST(ReplyText, TaglineBytes) {
  EXPECT_EQ(ReplyTagline, std::string_view("\xe3\xe3 \xfe KUVELO 0.10b \xfe\xe3"));
  // The packet tests count on this length: 11 bytes of text and 20 of tagline make the 31 they
  // expect.
  EXPECT_EQ(ReplyTagline.size(), 20u);
}

// When the archiver ran, its exit code stands in the brackets. When it could not be started, -1
// does, and the error may add an explanation; EACCES adds none.
TEST(ZipFailure, LinesByHowTheArchiverFailed) {
  const std::string first = "Virhe: ei pysty pakkaamaan vastauspakettia MYBBS.REP [-1 ] \r\n";
  struct Case {
    RunResult result;
    std::string out;
  };
  const std::string tooLong = "Komentorivi on liian pitkä. \r\n"_cp.str();
  const std::string noMemory = "Liian vähän muistia PKZIP-ohjelman käynnistämiseen\r\n"_cp.str();
  // Adjacent literals are joined before the suffix applies, so _cp converts both lines.
  const std::string notFound = "PKZIP-ohjelmaa ei löydy asetetusta hakemistosta eikä hakupolulta.\r\n"
                               "Korjaa PKZIP-ohjelman hakemisto: KUVELO.INI:n rivi 5.\r\n"_cp.str();
  const std::vector<Case> cases = {
      {{true, 0, 12}, "Virhe: ei pysty pakkaamaan vastauspakettia MYBBS.REP [12 ] \r\n"},
      {{false, E2BIG, 0}, first + tooLong},
      {{false, ENOMEM, 0}, first + noMemory},
      {{false, ENOENT, 0}, first + notFound},
      {{false, EACCES, 0}, first},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result.errorKind);
    ::testing::internal::CaptureStdout();
    reportZipFailure("MYBBS", c.result);
    // Must come before the capture ends, or text still held by the console would be missing from
    // this case.
    console::flush();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.out);
  }
}

}  // namespace
}  // namespace kvl
