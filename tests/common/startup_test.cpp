// The start of every program, through the real binaries.
#include <gtest/gtest.h>

#include "common/version_stamps.h"
#include "platform/cp437.h"
#include "tests/support/temp_install.h"

namespace kvl {
namespace {

using namespace literals;

const std::vector<std::string> kPrograms = {"kvlluku", "kvlavaa", "kvlvast", "kvlclean", "kvlinfo"};

TEST(StartupTest, VersionStampsExactlyWithoutConfiguration) {
  test::TempInstall install(kPrograms);
  const std::pair<const char*, std::string_view> stamps[] = {
      {"kvlluku", ReaderStamp}, {"kvlavaa", ImporterStamp}, {"kvlvast", PackerStamp},
      {"kvlclean", CleanerStamp}, {"kvlinfo", InfoStamp}};
  for (const auto& [program, stamp] : stamps) {
    for (const char* arg : {"#", "#x"}) {
      test::ProcessResult r = install.run(program, {arg});
      EXPECT_EQ(r.status, 0) << program;
      EXPECT_EQ(r.out, std::string(stamp)) << program << " " << arg;
    }
  }
  EXPECT_EQ(std::string(ReaderStamp), "KUVELON LUKIJA H1/1997\r\n");
  EXPECT_EQ(std::string(ImporterStamp), "KVLAVAA H#4 1997");
}

TEST(StartupTest, MissingConfigurationMessagesAndStatuses) {
  test::TempInstall install({"kvlluku", "kvlavaa", "kvlvast"});
  test::ProcessResult reader = install.run("kvlluku");
  EXPECT_EQ(reader.status, 1);
  EXPECT_EQ(reader.out, std::string("KUVELO ei löydä asennustiedostoa KUVELO.INI\r\n"
                                    "Asenna KUVELO käyttämällä ASENNA.EXE-ohjelmaa\r\n\r\n"_cp));
  const std::string missing =
      "Asennustiedostoa KUVELO.INI ei löydy. Asenna KUVELO uudelleen\r\nKuvelon asennusohjelmalla \r\n\r\n"_cp.str();
  for (const char* program : {"kvlavaa", "kvlvast"}) {
    test::ProcessResult r = install.run(program);
    EXPECT_EQ(r.status, 5) << program;
    ASSERT_GE(r.out.size(), missing.size()) << program;
    EXPECT_EQ(r.out.substr(r.out.size() - missing.size()), missing) << program;
    EXPECT_EQ(r.out.find("\r\n"), r.out.size() - missing.size() - 2) << "one banner line before";
  }
}

TEST(StartupTest, ConfigurationIsFoundFromAnyCurrentDirectory) {
  test::TempInstall install({"kvlavaa"});
  install.writeIni({"x", "0.10b"});
  // Run from / : the program must read its own directory's file and call it damaged.
  test::ProcessResult r = install.run("kvlavaa");
  EXPECT_EQ(r.status, 5);
  const std::string banner = "\r\n\r\n *   K U V E L O   ver 0.10b     *\r\n";
  EXPECT_EQ(r.out.substr(0, banner.size()), banner);
  const std::string damaged = "Virhe asennustiedostossa KUVELO.INI. Asenna KUVELO uudelleen\r\n\r\n";
  EXPECT_EQ(r.out.substr(r.out.size() - damaged.size()), damaged);
}

TEST(StartupTest, UnicodeConsoleGetsUtf8) {
  test::TempInstall install({"kvlluku"});
  test::ProcessResult r = install.run("kvlluku", {}, {}, {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(r.out.substr(0, 19), "KUVELO ei löydä a");
}

}  // namespace
}  // namespace kvl
