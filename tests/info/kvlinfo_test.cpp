// kvlinfo run as a program in a temporary installation.
#include <gtest/gtest.h>

#include <csignal>

#include "info/info_screen.h"
#include "info_fixture.h"
#include "tests/support/temp_install.h"

namespace kvl {
namespace {

using test::kPrompt;
using test::writeReadme;

std::size_t count(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

TEST(KvlinfoProgram, ShowsTheScreenThenPagesTheReadmeWithoutInput) {
  test::TempInstall install({"kvlinfo"});
  install.writeIni();
  writeReadme(install, 30);

  for (const std::string input : {"", "xyz"}) {
    // Started from another directory, it still reads the installation's files.
    const auto run = install.run("kvlinfo", {}, input);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0);
    std::string pages = kPrompt + "\r\n";
    for (int i = 3; i <= 25; ++i) pages += "Rivi " + std::to_string(i) + "\r\n";
    pages += kPrompt + "\r\n";
    for (int i = 26; i <= 30; ++i) pages += "Rivi " + std::to_string(i) + "\r\n";
    pages += "\r\n";
    EXPECT_EQ(run.out, infoScreen(install.path("KUVELO.INI")) + pages);
    EXPECT_NE(run.out.find(boxLine("Versio 1.00")), std::string::npos);
    EXPECT_NE(run.out.find(boxLine("D# Testiasennus Rivi 11")), std::string::npos);
  }
}

// Stopped while it waits for a key, it pages no further and exits 128 + the signal.
TEST(KvlinfoProgram, StopDuringTheKeyWaitEndsThePaging) {
  test::TempInstall install({"kvlinfo"});
  install.writeIni();
  writeReadme(install, 30);
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    const test::SignalWhenShown stop{kPrompt, signal};
    const auto run = test::runProcess({install.path("kvlinfo")}, {}, "/", {}, 60, &stop);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 128 + signal);
    EXPECT_EQ(run.out, infoScreen(install.path("KUVELO.INI")) + kPrompt) << signal;
  }
}

// The version, the installation's name and the readme are the user's
// files: their control bytes are shown as '?', the box keeps its width.
TEST(KvlinfoProgram, ControlBytesOfTheSettingsAndTheReadmeNeverReachTheTerminal) {
  test::TempInstall install({"kvlinfo"});
  const std::string hostile = "X\x1B]0;t\x07Y\x1B[31m", shown = "X?]0;t?Y?[31m";
  auto ini = install.defaultIniLines();
  ini[1] = "1.0" + hostile;
  ini[9] = "Koti" + hostile;
  install.writeIni(ini);
  test::writeFile(install.path("LUEMINUT.TXT"), "Otsikko\r\n\r\nRivi " + hostile + "\r\n");
  const auto run = install.run("kvlinfo");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find(boxLine("Versio 1.0" + shown)), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(boxLine("D# Koti" + shown + " Rivi 11")), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\r\nRivi " + shown + "\r\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find('\x1B'), std::string::npos);
  EXPECT_EQ(run.out.find('\x07'), std::string::npos);
  // Centred by the columns shown: the box keeps its width.
  EXPECT_EQ(boxLine("Versio 1.0" + hostile).size(), boxLine(" ").size());
}

TEST(KvlinfoProgram, WithoutIniAndReadmeOnlyTheScreen) {
  test::TempInstall install({"kvlinfo"});
  const auto run = install.run("kvlinfo");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, infoScreen(install.path("KUVELO.INI")));
  EXPECT_NE(run.out.find(boxLine("Versio 0.xx")), std::string::npos);
  EXPECT_EQ(run.out.find("D#"), std::string::npos);
  EXPECT_EQ(run.out.find(kPrompt), std::string::npos);
}

TEST(KvlinfoProgram, VersionStampOnly) {
  test::TempInstall install({"kvlinfo"});
  install.writeIni();
  for (const char* arg : {"#", "#x"}) {
    const auto run = install.run("kvlinfo", {arg});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "KVLINFO H1/1997\r\n");
  }
}

TEST(KvlinfoProgram, Utf8ConsoleShowsTheFrameAsUnicode) {
  test::TempInstall install({"kvlinfo"});
  const auto run = install.run("kvlinfo", {}, {}, {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find(" \xE2\x95\x94\xE2\x95\x90"), std::string::npos);  // ╔═
  EXPECT_EQ(run.out.find('\xBA'), std::string::npos);
}

// The shipped readme: code page 437 text with CR LF line ends that the
// pager shows whole, one screen line per file line.
TEST(ShippedReadme, IsFinnishCp437WithinTheLineLimit) {
  const std::string text = test::readFile(KVL_DATA_DIR "/LUEMINUT.TXT");
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  std::size_t lines = 0;
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    const std::string line = text.substr(at, end - at);
    EXPECT_LE(line.size(), 79u) << "line " << lines + 1;
    EXPECT_EQ(line.find('\n'), std::string::npos) << "line " << lines + 1;
    EXPECT_EQ(line.find('\r'), std::string::npos) << "line " << lines + 1;
    ++lines;
  }
  EXPECT_EQ(count(text, "\r\n"), lines);
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
  EXPECT_GT(count(text, "\x84"), 10u);          // ä in code page 437
  EXPECT_EQ(text.find("\xC3\xA4"), std::string::npos);  // not UTF-8
  for (const char* word : {"kvlavaa", "kvlluku", "kvlvast", "kvlclean", "kvlinfo", "KUVELO.INI", "Rivi 11"})
    EXPECT_NE(text.find(word), std::string::npos) << word;
}

TEST(ShippedReadme, PagesThroughTheProgram) {
  test::TempInstall install({"kvlinfo"});
  install.writeIni();
  const std::string text = test::readFile(KVL_DATA_DIR "/LUEMINUT.TXT");
  test::writeFile(install.path("LUEMINUT.TXT"), text);
  const auto run = install.run("kvlinfo");
  EXPECT_EQ(run.status, 0);
  const std::size_t fileLines = count(text, "\r\n");
  // Shown: every line after the first two and one empty line; a prompt
  // before every 23 of them.
  const std::size_t shownLines = fileLines - 2 + 1;
  EXPECT_EQ(count(run.out, kPrompt), (shownLines + 22) / 23);
  const std::string screen = infoScreen(install.path("KUVELO.INI"));
  ASSERT_EQ(run.out.substr(0, screen.size()), screen);
  std::string pages = run.out.substr(screen.size());
  for (std::size_t at; (at = pages.find(kPrompt + "\r\n")) != std::string::npos;)
    pages.erase(at, kPrompt.size() + 2);
  const std::size_t third = text.find("\r\n", text.find("\r\n") + 2) + 2;
  // In the C locale the file's 0x80-0x9F (ä, ö, Ä ...) are '?': unconverted
  // they would be C1 controls.
  std::string shown = text.substr(third) + "\r\n";
  for (char& c : shown)
    if (static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) <= 0x9F) c = '?';
  EXPECT_EQ(pages, shown);
}

}  // namespace
}  // namespace kvl
