// The real kvlluku: its exits without a screen (its session in tmux:
// reader_tmux_test.cpp).
#include "platform/cp437.h"
#include "reader_fixture.h"

namespace kvl::test {
namespace {

using namespace literals;

// No configuration is written here, so the stamp must come out before one is needed.
TEST(ReaderProgram, VersionStamp) {
  TempInstall inst({"kvlluku"});
  ProcessResult r = inst.run("kvlluku", {"#"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "KUVELON LUKIJA H1/1997\r\n");
}

// Leaving out writeIni() is the whole setup; the output must name the file.
TEST(ReaderProgram, MissingConfigurationEndsWithStatus1) {
  TempInstall inst({"kvlluku"});
  ProcessResult r = inst.run("kvlluku");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("KUVELO.INI"), std::string::npos);
}

// The configuration exists, so the run gets as far as the terminal check. The timeout is checked
// because a program waiting for keys would hang.
TEST(ReaderProgram, WithoutATerminalItSaysSoAndEnds) {
  TempInstall inst({"kvlluku"});
  inst.writeIni();
  ProcessResult r = inst.run("kvlluku");
  EXPECT_FALSE(r.timedOut);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("Ohjelma tarvitsee"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace kvl::test
