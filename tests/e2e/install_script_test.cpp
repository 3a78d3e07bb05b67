// scripts/install.sh and scripts/demo.sh run on the programs of this build.
#include <gtest/gtest.h>

#include "platform/file_io.h"
#include "tests/support/temp_install.h"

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

}  // namespace
}  // namespace kvl::test
