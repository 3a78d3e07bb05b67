// The run of kvlvast through the real binary: its console texts, the work
// directory and the failures of PKZIP.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "packer_fixture.h"
#include "platform/cp437.h"
#include "platform/file_io.h"

namespace kvl::test {
namespace {

using namespace kvl::literals;

// Each test gets an installation of its own, runs the program there as a separate process and
// checks its exit status, console text and files. Nothing here writes KUVELO.INI; the tests that
// need it call writeIni themselves, because one test checks what happens without it.
class KvlvastRun : public ::testing::Test {
 protected:
  KvlvastRun() : inst({"kvlvast", "PKZIP"}) {}

  // The banner of version 1.00 (the test installation's) and the heading.
  static std::string opening() {
    // The console gets code page bytes, so _cp converts the expected text from UTF-8: each ä
    // becomes the single byte 0x84.
    return "\r\n\r\n *   K U V E L O   ver 1.00     *\r\n"_cp.str() +
           "     QWK-postipakettien lukuohjelma\r\n"
           "     Linux-versio, vapaasti käytettävissä\r\n"
           "     Ohjeet ovat tiedostossa LUEMINUT.TXT\r\n\r\n"_cp.str() +
           " Valmistellaan vastauspaketit lähetettäviksi:\r\n"_cp.str();
  }

  // An archiver in FAKE/ that only ends with `status`.
  std::string fakePkzip(int status) {
    std::string dir = inst.path("FAKE/");
    ::mkdir(dir.c_str(), 0755);
    // The name is put straight after the directory, so `dir` has to end in a slash. The script
    // prints nothing, which lets the tests compare the whole output and not just its start.
    writeFile(dir + "PKZIP", "#!/bin/sh\nexit " + std::to_string(status) + "\n");
    ::chmod((dir + "PKZIP").c_str(), 0755);
    return dir;
  }

  void useArchiverDir(const std::string& dir) {
    auto lines = inst.defaultIniLines();
    lines[4] = dir;
    inst.writeIni(lines);
  }

  void oneStore() {
    writeStore(inst, "MYBBS", "My BBS", "Matti", {{0, 1, 5, "Sysop", "Kokous", "1234    ", "Hei\r\nKiitos\r\n"}});
  }

  TempInstall inst;
};

TEST_F(KvlvastRun, VersionStampAndMissingIni) {
  // The stamp needs no KUVELO.INI and comes alone, without banner or line end.
  ProcessResult stamp = inst.run("kvlvast", {"#x"});
  EXPECT_EQ(stamp.status, 0);
  EXPECT_EQ(stamp.out, "KVLVAST H#1 1997");

  oneStore();
  ProcessResult r = inst.run("kvlvast");
  EXPECT_EQ(r.status, 5);
  const std::string messages = "Asennustiedostoa KUVELO.INI ei löydy. Kirjoita se ohjelmien hakemistoon\r\n"
                               "komennolla scripts/write-ini.sh HAKEMISTO (tai make install) \r\n\r\n"_cp.str();
  // One banner line, then the two messages; nothing packed.
  ASSERT_GT(r.out.size(), messages.size());
  // The banner's wording is left open. Its first line end has to be its last two bytes, which
  // proves that it is exactly one line. The size check above keeps the subtraction from wrapping
  // below zero.
  std::string banner = r.out.substr(0, r.out.size() - messages.size());
  EXPECT_EQ(r.out.substr(banner.size()), messages);
  EXPECT_EQ(banner.find("\r\n"), banner.size() - 2) << banner;
  EXPECT_FALSE(fileExists(inst.path("VASTAUS/MYBBS.REP")));
}

TEST_F(KvlvastRun, NothingToPackPrintsTheHeadingOnly) {
  inst.writeIni();
  // A reply text without a .KND file makes no board, so not even an error line is expected.
  writeFile(inst.path("REPLY/MYBBS.0"), "Hei\r\n");
  ProcessResult r = inst.run("kvlvast");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, opening());
  EXPECT_FALSE(fileExists(inst.path("TMP/KUVELO$")));
}

TEST_F(KvlvastRun, ConsoleOfOneBoard) {
  inst.writeIni();
  oneStore();
  ProcessResult r = inst.run("kvlvast");
  EXPECT_EQ(r.status, 0);
  // PKZIP's own lines follow the dots.
  std::string ours = opening() + "\r\n My BBS  .\r\n";
  EXPECT_EQ(r.out.substr(0, ours.size()), ours);
  EXPECT_TRUE(fileExists(inst.path("VASTAUS/MYBBS.REP")));
  EXPECT_FALSE(fileExists(inst.path("TMP/KUVELO$")));
}

TEST_F(KvlvastRun, FailedArchiverIsReportedAndTheOldPacketIsGone) {
  std::string fake = fakePkzip(3);
  inst.writeIni();
  useArchiverDir(fake);
  oneStore();
  writeFile(inst.path("VASTAUS/MYBBS.REP"), "vanha paketti");
  ProcessResult r = inst.run("kvlvast");
  EXPECT_EQ(r.status, 0);
  // The number in brackets is the archiver's exit status, here 3 from the script; kvlvast itself
  // still ends with 0.
  EXPECT_EQ(r.out, opening() + "\r\n My BBS  .\r\n" +
                       "Virhe: ei pysty pakkaamaan vastauspakettia MYBBS.REP [3 ] \r\n");
  EXPECT_FALSE(fileExists(inst.path("VASTAUS/MYBBS.REP")));
}

TEST_F(KvlvastRun, ArchiverNotFound) {
  std::string empty = inst.path("EI_PKZIP/");
  ::mkdir(empty.c_str(), 0755);
  inst.writeIni();
  useArchiverDir(empty);
  oneStore();
  ProcessResult r = inst.run("kvlvast");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, opening() + "\r\n My BBS  .\r\n" +
                       "Virhe: ei pysty pakkaamaan vastauspakettia MYBBS.REP [-1 ] \r\n" +
                       "PKZIP-ohjelmaa ei löydy asetetusta hakemistosta eikä hakupolulta.\r\n"
                       "Korjaa PKZIP-ohjelman hakemisto: KUVELO.INI:n rivi 5.\r\n"_cp.str());
}

TEST_F(KvlvastRun, BoardsWithoutInfoOrWithABadNameAreSkipped) {
  std::string fake = fakePkzip(0);
  inst.writeIni();
  useArchiverDir(fake);
  writeFile(inst.path("REPLY/AAA.KND"), kndFile({{0, 1, 1, "Sysop", "a", "        ", "a\r\n"}}));
  writeFile(inst.path("REPLY/AAA.0"), "a\r\n");
  writeStore(inst, "BBB", "Toinen BBS", "Bertta", {{0, 1, 1, "Sysop", "b", "        ", "b\r\n"}});
  // Names that are no board identifier: a blank, too long, a control byte.
  for (const char* name : {"A B", "PITKANIMI9", "X\x1b"})
    writeFile(inst.path(std::string("REPLY/") + name + ".KND"), kndFile({{0, 1, 1, "S", "s", "        ", {}}}));
  ProcessResult r = inst.run("kvlvast");
  EXPECT_EQ(r.status, 0);
  const std::string bad = "\r\n Virhe! Virheellinen BBS-tunnus tiedoston nimessä: "_cp.str();
  // The files come in byte order, whatever order they were written in: the blank in A B sorts
  // before the second A of AAA. A board that is refused costs one message and the next one
  // follows. The control byte 0x1B in the last name is shown as a question mark.
  EXPECT_EQ(r.out, opening() + bad + "A B.KND" + "\r\n Virhe! Ei avaa: AAA.INF" + "\r\n Toinen BBS  .\r\n" +
                       bad + "PITKANIMI9.KND" + bad + "X?.KND");
}

TEST_F(KvlvastRun, UnreadableReplyTextMakesNoPacket) {
  inst.writeIni();
  writeStore(inst, "MYBBS", "My BBS", "Matti",
             {{0, 1, 5, "Sysop", "Eka", "        ", "Hei\r\n"}, {1, 1, 5, "Sysop", "Toka", "        ", {}}});
  // A directory opens as a file but fails to read.
  ASSERT_EQ(::mkdir(inst.path("REPLY/MYBBS.1").c_str(), 0755), 0);
  writeFile(inst.path("VASTAUS/MYBBS.REP"), "edellinen paketti");
  ProcessResult r = inst.run("kvlvast");
  EXPECT_EQ(r.status, 0);
  // The one dot belongs to the first reply, which went through; the second fails before its dot.
  EXPECT_EQ(r.out, opening() + "\r\n My BBS  ." +
                       "\r\n Virhe! Tiedostoa REPLY/MYBBS.1 ei voi lukea, vastauspakettia ei tehty"_cp.str());
  // The run stopped before the archiver, so the old packet stays, unlike after an archiver that
  // ran and failed.
  EXPECT_EQ(readFile(inst.path("VASTAUS/MYBBS.REP")), "edellinen paketti");
  EXPECT_FALSE(fileExists(inst.path("TMP/KUVELO$")));
}

TEST_F(KvlvastRun, MessageFileThatCannotBeCreatedGivesNoPacketAndNoLine) {
  inst.writeIni();
  writeStore(inst, "AAA", "Eka BBS", "Aapo", {{0, 1, 1, "Sysop", "a", "        ", "a\r\n"}});
  writeStore(inst, "BBB", "Toinen BBS", "Bertta", {{0, 1, 1, "Sysop", "b", "        ", "b\r\n"}});
  writeFile(inst.path("VASTAUS/AAA.REP"), "vanha paketti");
  // A directory where the .MSG would be made: the emptying leaves it.
  std::string work = inst.path("TMP/KUVELO$");
  ASSERT_EQ(::mkdir(work.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((work + "/AAA.MSG").c_str(), 0700), 0);
  ProcessResult r = inst.run("kvlvast");
  EXPECT_EQ(r.status, 0);
  // No dots and no line end for the first board, no archiver run for it.
  std::string ours = opening() + "\r\n Eka BBS  " + "\r\n Toinen BBS  .\r\n";
  EXPECT_EQ(r.out.substr(0, ours.size()), ours) << r.out;
  // The title Eka BBS does not contain AAA, so any hit would be a line about this board's files.
  EXPECT_EQ(r.out.find("AAA"), std::string::npos) << r.out;
  EXPECT_EQ(readFile(inst.path("VASTAUS/AAA.REP")), "vanha paketti");
  readReplyPacket(inst.path("VASTAUS/BBB.REP"), "BBB");
}

TEST_F(KvlvastRun, LeftoversInTheWorkDirectoryAreNotPacked) {
  inst.writeIni();
  oneStore();
  std::string work = inst.path("TMP/KUVELO$");
  ASSERT_EQ(::mkdir(work.c_str(), 0755), 0);
  writeFile(work + "/MESSAGES.DAT", "edellisen ajon jäänne");
  ProcessResult r = inst.run("kvlvast");
  EXPECT_EQ(r.status, 0);
  readReplyPacket(inst.path("VASTAUS/MYBBS.REP"), "MYBBS");
  EXPECT_FALSE(fileExists(work));
}

TEST_F(KvlvastRun, WorkDirectoryThatIsALinkIsRefused) {
  inst.writeIni();
  oneStore();
  std::string elsewhere = inst.path("MUU/");
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0755), 0);
  writeFile(elsewhere + "TARKEA.TXT", "ei saa kadota");
  // Emptying the work directory through this link would delete TARKEA.TXT, so the link has to be
  // noticed first.
  ASSERT_EQ(::symlink(elsewhere.c_str(), inst.path("TMP/KUVELO$").c_str()), 0);
  ProcessResult r = inst.run("kvlvast");
  EXPECT_EQ(r.status, 0);
  // The refusal ends the run before any board: no My BBS line appears, though a reply is waiting.
  EXPECT_EQ(r.out, opening() + "\r\n Virhe! Työhakemistoa "_cp.str() + inst.path("TMP/KUVELO$") +
                       " ei voi käyttää: se puuttuu, on linkki tai ei ole käyttäjän oma hakemisto.\r\n"
                       " Vastauspaketteja ei tehty.\r\n"_cp.str());
  EXPECT_EQ(readFile(elsewhere + "TARKEA.TXT"), "ei saa kadota");
  EXPECT_FALSE(fileExists(inst.path("VASTAUS/MYBBS.REP")));
}

TEST_F(KvlvastRun, WorkDirectoryOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the directory away";
  inst.writeIni();
  oneStore();
  std::string work = inst.path("TMP/KUVELO$");
  ASSERT_EQ(::mkdir(work.c_str(), 0700), 0);
  writeFile(work + "/VIERAS.TXT", "toisen tiedosto");
  ASSERT_EQ(::chown(work.c_str(), 65534, 65534), 0);
  ProcessResult r = inst.run("kvlvast");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Vastauspaketteja ei tehty."), std::string::npos) << r.out;
  // Root could delete this file whoever owns it, so its survival shows that the owner was checked
  // and not merely the access rights.
  EXPECT_EQ(readFile(work + "/VIERAS.TXT"), "toisen tiedosto");
  EXPECT_FALSE(fileExists(inst.path("VASTAUS/MYBBS.REP")));
}

}  // namespace
}  // namespace kvl::test
