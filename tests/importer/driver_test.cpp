// kvlavaa as the user runs it: packets in the packet directory, PKUNZIP
// beside it, every console byte compared.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/config.h"
#include "import_harness.h"
#include "importer/driver.h"
#include "platform/cp437.h"
#include "platform/dir_search.h"
#include "platform/file_io.h"
#include "tests/support/qwk_packet.h"
#include "tests/support/temp_install.h"

namespace kvl::test {
namespace {

using namespace kvl::literals;

// gtest builds a new fixture object for every test, so packets, settings and stored bases of one
// test do not reach another. A test puts packets in, writes down the expected text with the
// helpers below, and then calls run(), which starts the real program.
class DriverTest : public ::testing::Test {
 protected:
  TempInstall install{{"kvlavaa", "PKUNZIP"}};

  void SetUp() override { install.writeIni(); }

  std::string packetDir() const { return install.path("PAKETIT/"); }
  std::string workDir() const { return install.path("TMP/KUVELO$"); }

  // A failed ASSERT_TRUE returns from this helper and marks the test as failed, but the calling
  // test goes on with its next line.
  void addPacket(const std::string& name, const QwkPacket& p) {
    ASSERT_TRUE(writeQwkZip(packetDir() + name, p.files()));
  }

  // What PKUNZIP prints for a packet it unpacks, written out: by default
  // the three members of packetOf().
  std::string pkunzipSays(const std::string& name,
                          const std::vector<std::string>& members = {"CONTROL.DAT", "MESSAGES.DAT", "000.NDX"}) const {
    // The count in the last line is taken from the list, so three members give "3 tiedostoa
    // purettu"; a packet with a member removed needs its own list.
    std::string out = "\r\nPKUNZIP: puretaan " + packetDir() + name + "\r\n";
    for (const std::string& m : members) out += "  Purkaa: " + m + "\r\n";
    return out + "PKUNZIP: " + std::to_string(members.size()) + " tiedostoa purettu, 0 ohitettu\r\n";
  }

  // Two spaces follow PKUNZIP because the configured prefix already ends with one. The text has no
  // line end: the "\r\n" that opens pkunzipSays() closes it.
  std::string commandLine(const std::string& name) const {
    return install.dir() + "PKUNZIP  " + packetDir() + name + " " + workDir();
  }

  // Without input the program meets the end of its standard input at a pause and goes on, so a
  // test with a failing packet still runs to its end.
  ProcessResult run(std::string_view input = {}) const { return install.run("kvlavaa", {}, input); }

  // The banner, all the program prints when there are no packets.
  static std::string banner() {
    // \x84 is ä in code page 437. A hex escape runs on through hex digits, so the character after
    // it matters: y, v and the carriage return end it here.
    return "\r\n\r\n *   K U V E L O   ver 1.00     *\r\n"
           "     QWK-postipakettien lukuohjelma\r\n"
           "     Linux-versio, vapaasti k\x84ytett\x84viss\x84\r\n"
           "     Ohjeet ovat tiedostossa LUEMINUT.TXT\r\n\r\n";
  }
};

// The id goes into doorLine after "0," and gives the base its file names: packetOf("AAA", 1) is
// stored as DATA/AAA.BBS, DATA/AAA.IND and so on. The console shows bbsName instead, here "AAA
// BBS".
QwkPacket packetOf(const std::string& id, int messages, const std::string& time = "03-17-1997,21:05:00") {
  QwkPacket p = smallPacket(messages, time);
  p.doorLine = "0," + id;
  p.bbsName = id + " BBS";
  return p;
}

// The output of a good import of `packetOf(id, n)` into an empty base.
std::string importedText(const std::string& id, int n) {
  // The area line carries one dot for a message, so n = 3 gives "Yleinen  ..." and "3 viestiä,
  // joista 3 uutta".
  std::string dots(static_cast<std::size_t>(n), '.');
  return kvl::utf8ToCp437(id + " BBS  " + std::to_string(n) + " viestiä paketissa \r\n" +
                          "Ei vanhoja viestejä tallessa \r\n\r\n Yleinen  " + dots + "\r\n " + std::to_string(n) +
                          " viestiä, joista " + std::to_string(n) + " uutta \r\nLajittelee viestejä .\r\n");
}

// _cp turns the UTF-8 source text into code page 437, the bytes the program prints. The line ends
// in a bare "\n", and the exact comparisons depend on that.
const std::string Pause = " --- Paina jotain näppäintä jatkaaksesi --- \n"_cp.str();

TEST_F(DriverTest, VersionStampOnly) {
  // With "#" the stamp is the whole output: no banner before it and no line end after it.
  ProcessResult r = install.run("kvlavaa", {"#"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "KVLAVAA H#4 1997");
}

TEST_F(DriverTest, EmptyPacketDirectoryPrintsOnlyTheBanner) {
  ProcessResult r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.starts_with("\r\n\r\n *   K U V E L O   ver 1.00     *\r\n")) << r.out;
  EXPECT_TRUE(r.out.ends_with("\r\n\r\n"));
  // Two breaks before the title, one after each of the four text lines and a blank line at the end
  // make 7.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 7);
  EXPECT_EQ(r.out, banner());
  EXPECT_FALSE(fileExists(workDir()));
}

TEST_F(DriverTest, ImportsAPacketAndDeletesIt) {
  // The mixed-case name shows that the search for packets does not insist on upper case, and that
  // the name is printed as it is spelled on disk.
  addPacket("Testi.Qwk", packetOf("TESTBBS", 3));
  const std::string pk = pkunzipSays("Testi.Qwk");
  const std::string head = banner();
  ProcessResult r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, head + commandLine("Testi.Qwk") + pk + importedText("TESTBBS", 3) + " " + packetDir() +
                       "Testi.Qwk poistettu \n");
  EXPECT_FALSE(fileExists(packetDir() + "Testi.Qwk"));
  // The first line is the number of areas, the area line begins with the area's number and its
  // messages, and the last line is the total: 1 area, number 0 with 3 messages, 3 in all.
  EXPECT_EQ(readFile(install.path("DATA/TESTBBS.BBS")), "1\r\n\r\n\r\n0 3 3 0 0 0 Yleinen\r\n3\r\n");
  EXPECT_FALSE(fileExists(workDir()));
}

TEST_F(DriverTest, FailedImportPausesAndTheNextPacketIsStillImported) {
  QwkPacket bad = packetOf("BBB", 1);
  // The id becomes part of file names under DATA/, where a slash would make it a path, so the
  // packet is refused before its name and message count are printed.
  bad.doorLine = "0,B/B";
  addPacket("A.QWK", packetOf("AAA", 1));
  addPacket("B.QWK", bad);
  addPacket("C.QWK", packetOf("CCC", 2));
  std::string pkA = pkunzipSays("A.QWK"), pkB = pkunzipSays("B.QWK"), pkC = pkunzipSays("C.QWK");
  const std::string head = banner();
  ProcessResult r = run();
  EXPECT_EQ(r.status, 0);
  // B's error is followed by the pause and a line break, then C starts as if nothing had failed;
  // the exit status stays 0 as well.
  EXPECT_EQ(r.out, head + commandLine("A.QWK") + pkA + importedText("AAA", 1) + " " + packetDir() +
                       "A.QWK poistettu \n" + commandLine("B.QWK") + pkB +
                       "Virhe : Virheellinen viestipaketti B.QWK \n" + Pause + "\r\n" + commandLine("C.QWK") + pkC +
                       importedText("CCC", 2) + " " + packetDir() + "C.QWK poistettu \n");
  EXPECT_TRUE(fileExists(packetDir() + "B.QWK"));
  EXPECT_FALSE(fileExists(packetDir() + "A.QWK"));
  EXPECT_TRUE(fileExists(install.path("DATA/CCC.IND")));
}

// Here the failed packet is the first of the run and a line break stands before the pause. In the
// test above it is the second, and the pause follows its error line at once.
TEST_F(DriverTest, FirstPacketsPauseBeginsWithALineBreak) {
  std::vector<QwkFile> files = packetOf("AAA", 1).files();
  // Leaving a member out lets the unpacking succeed and the import fail: the board's name and
  // message count, from CONTROL.DAT, are printed before MESSAGES.DAT is missed.
  setFile(files, "MESSAGES.DAT", std::nullopt);
  ASSERT_TRUE(writeQwkZip(packetDir() + "A.QWK", files));
  std::string pk = pkunzipSays("A.QWK", {"CONTROL.DAT", "000.NDX"});
  const std::string head = banner();
  ProcessResult r = run("x");
  EXPECT_EQ(r.out, head + commandLine("A.QWK") + pk + "AAA BBS  1 viestiä paketissa \r\nEi avaa: MESSAGES.DAT\n"_cp.str() +
                       "\r\n" + Pause + "\r\n");
  EXPECT_TRUE(fileExists(packetDir() + "A.QWK"));
}

TEST_F(DriverTest, PacketSeenBeforeIsDeletedWithoutAPause) {
  QwkPacket p = packetOf("TESTBBS", 2);
  addPacket("T.QWK", p);
  ASSERT_EQ(run().status, 0);
  // The first run deleted the file, so the same packet is put back for the second.
  addPacket("T.QWK", p);
  std::string pk = pkunzipSays("T.QWK");
  const std::string head = banner();
  ProcessResult r = run();
  // A packet already imported is not an error: the deletion line follows its notice, and the full
  // comparison shows that no pause comes between.
  EXPECT_EQ(r.out, head + commandLine("T.QWK") + pk +
                       "TESTBBS BBS  2 viestiä paketissa \r\nPaketti on jo avattu aiemmin\r\n\r\n"_cp.str() + " " +
                       packetDir() + "T.QWK poistettu \n");
  EXPECT_FALSE(fileExists(packetDir() + "T.QWK"));
}

// A packet is deleted only when every message in it was stored or named as
// skipped because its conference cannot be held.
TEST_F(DriverTest, PacketWithMessagesNotStoredStays) {
  QwkPacket unlisted = packetOf("AAA", 2);
  unlisted.messages[1].conference = 9;  // no such conference in CONTROL.DAT
  addPacket("A.QWK", unlisted);
  QwkPacket skipped = packetOf("BBB", 2);
  // Area 40000 is listed, unlike area 9, but cannot be held. Its message is named as skipped, so B
  // counts as dealt with and is deleted, while A is kept for the message whose area is not listed.
  skipped.conferences.push_back({40000, "Liian suuri"});
  skipped.messages[1].conference = 40000;
  addPacket("B.QWK", skipped);
  ProcessResult r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\r\n 1 viestiä alueilta, joita CONTROL.DAT ei luettele, jää tallentamatta: paketti säilytetään"_cp.str()),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find(Pause), std::string::npos) << r.out;
  EXPECT_TRUE(fileExists(packetDir() + "A.QWK"));
  // Of A's two messages the one in area 0 is stored, hence the ones in the area line and the total
  // of 1.
  EXPECT_EQ(readFile(install.path("DATA/AAA.BBS")), "1\r\n\r\n\r\n0 1 1 0 0 0 Yleinen\r\n1\r\n");
  EXPECT_NE(r.out.find("Alue 40000 (Liian suuri) ohitetaan"), std::string::npos) << r.out;
  EXPECT_FALSE(fileExists(packetDir() + "B.QWK"));
  // The next run knows it and keeps it still, importing nothing twice.
  r = run();
  EXPECT_NE(r.out.find("Paketti on jo avattu aiemmin\r\n\r\n 1 viestiä alueilta, joita CONTROL.DAT ei luettele, "
                       "jää tallentamatta: paketti säilytetään\r\n"_cp.str()),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find(Pause), std::string::npos) << r.out;
  EXPECT_TRUE(fileExists(packetDir() + "A.QWK"));
  // The same bytes as after the first run: the stored message has not been added again.
  EXPECT_EQ(readFile(install.path("DATA/AAA.BBS")), "1\r\n\r\n\r\n0 1 1 0 0 0 Yleinen\r\n1\r\n");
}

TEST_F(DriverTest, PacketsStayWhenDeletingIsOff) {
  auto ini = install.defaultIniLines();
  ini[8] = "kyll\x84";
  install.writeIni(ini);
  addPacket("A.QWK", packetOf("AAA", 1));
  addPacket("B.QWK", packetOf("BBB", 1));
  ProcessResult r = run();
  EXPECT_EQ(r.out.find("poistettu"), std::string::npos);
  EXPECT_TRUE(fileExists(packetDir() + "A.QWK"));
  EXPECT_TRUE(fileExists(packetDir() + "B.QWK"));
  EXPECT_TRUE(fileExists(install.path("DATA/BBB.INF")));
}

TEST_F(DriverTest, MissingPkunzipIsReportedAndNothingIsImported) {
  auto ini = install.defaultIniLines();
  ini[4] = install.path("EI/");
  install.writeIni(ini);
  addPacket("A.QWK", packetOf("AAA", 1));
  const std::string head = banner();
  ProcessResult r = run();
  EXPECT_EQ(r.status, 0);
  // No PKUNZIP text stands between the command line and the error, since nothing was started; the
  // brackets hold -1 where an exit status would be. PacketThatIsNotAZipIsNotImported has the other
  // case, where PKUNZIP ran and no advice on the path follows.
  EXPECT_EQ(r.out, head + install.path("EI/") + "PKUNZIP  " + packetDir() + "A.QWK " + workDir() +
                       "Virhe: ei pysty purkamaan viestipakettia A.QWK [-1 ] \r\n" +
                       "PKUNZIP ei löydy annetusta polusta "_cp.str() + install.path("EI/") +
                       " tai PATH-polulta.\r\nKorjaa pkzip-polku: KUVELO.INI:n rivi 5\n");
  EXPECT_TRUE(fileExists(packetDir() + "A.QWK"));
  EXPECT_FALSE(fileExists(install.path("DATA/AAA.INF")));
  EXPECT_FALSE(fileExists(workDir()));
}

// Settings are printed too (the banner's version, the command line, the
// archiver's directory): their control bytes are shown as '?' like those
// of packet text.
TEST_F(DriverTest, ControlBytesOfTheSettingsNeverReachTheTerminal) {
  // Terminal sequences: ESC ]0; up to BEL sets the window title, and ESC [31m turns text red.
  // Printed raw, a setting would change the user's terminal.
  const std::string hostile = "X\x1B]0;t\x07Y\x1B[31m";
  struct Case {
    const char* name;
    std::size_t line;  // 0-based line of KUVELO.INI
    std::string value;
    bool makeDirectory;
  } cases[] = {
      {"version", 1, "1.0" + hostile, false},
      {"archiver directory", 4, install.path(hostile + "/"), false},
      {"work directory", 7, install.path(hostile + "/"), true},
  };
  // Three control bytes become three '?', and the printable characters around them stay as they
  // were.
  const std::string shown = "X?]0;t?Y?[31m";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ini = install.defaultIniLines();
    ini[c.line] = c.value;
    install.writeIni(ini);
    // Created for the work directory case, so that the run gets as far as the command line that
    // shows it. The archiver directory may be missing, because its name is printed all the same.
    if (c.makeDirectory) {
      ASSERT_EQ(::mkdir(c.value.c_str(), 0755), 0);
    }
    // The cases share one installation, so a later round may meet a packet already imported. The
    // checks need the printed settings, not a new import.
    addPacket("A.QWK", packetOf("AAA", 1));
    ProcessResult r = run();
    EXPECT_EQ(r.status, 0);
    // Checked first, so the two checks below cannot pass merely because the setting was not
    // printed at all.
    EXPECT_NE(r.out.find(shown), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x1B'), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x07'), std::string::npos) << r.out;
    if (c.makeDirectory) ::rmdir(c.value.c_str());
  }
}

TEST_F(DriverTest, EmptyArchiverDirectoryFindsPkunzipThroughPath) {
  auto ini = install.defaultIniLines();
  ini[4] = "";
  install.writeIni(ini);
  addPacket("A.QWK", packetOf("AAA", 1));
  // PATH starts with the installation directory, where PKUNZIP lies, and keeps the system
  // directories behind it.
  ProcessResult r = install.run("kvlavaa", {}, {}, {"PATH=" + install.dir() + ":/usr/bin:/bin"});
  EXPECT_NE(r.out.find("PKUNZIP  " + packetDir() + "A.QWK " + workDir()), std::string::npos) << r.out;
  // The stored base proves that PKUNZIP was found and run; the command line is printed even when
  // it is not.
  EXPECT_TRUE(fileExists(install.path("DATA/AAA.INF")));
}

TEST_F(DriverTest, PacketThatIsNotAZipIsNotImported) {
  writeFile(packetDir() + "ROSKA.QWK", "t\x84m\x84 ei ole zip-tiedosto\r\n");
  // PKUNZIP says so and ends with status 3.
  const std::string pk = "\r\nPKUNZIP: " + packetDir() + "ROSKA.QWK ei ole ZIP-arkisto\r\n";
  const std::string head = banner();
  ProcessResult r = run();
  // 3 is PKUNZIP's own exit status. Its message comes first, then the program's, and no pause
  // follows.
  EXPECT_EQ(r.out, head + commandLine("ROSKA.QWK") + pk + "Virhe: ei pysty purkamaan viestipakettia ROSKA.QWK [3 ] \r\n");
  EXPECT_TRUE(fileExists(packetDir() + "ROSKA.QWK"));
  EXPECT_TRUE(findFiles(install.path("DATA"), "*.*").empty());
}

TEST_F(DriverTest, WorkDirectoryThatIsALinkIsRefused) {
  std::string outside = install.path("MUUALLA");
  ASSERT_EQ(::mkdir(outside.c_str(), 0755), 0);
  // A file with a packet member's name: emptying the work directory, or unpacking into it, through
  // the link would remove or replace it.
  writeFile(outside + "/CONTROL.DAT", "ei saa koskea\r\n");
  ASSERT_EQ(::symlink(outside.c_str(), workDir().c_str()), 0);
  addPacket("A.QWK", packetOf("AAA", 1));
  const std::string head = banner();
  ProcessResult r = run();
  EXPECT_EQ(r.status, 0);
  // The refusal comes straight after the banner. No command line is printed, and the packet stays
  // for a later run.
  EXPECT_EQ(r.out, head + "Virhe: työhakemisto "_cp.str() + workDir() +
                       " ei ole tämän käyttäjän hakemisto, paketteja ei avata\r\n"_cp.str());
  EXPECT_EQ(readFile(outside + "/CONTROL.DAT"), "ei saa koskea\r\n");
  EXPECT_TRUE(fileExists(packetDir() + "A.QWK"));
  EXPECT_FALSE(fileExists(install.path("DATA/AAA.INF")));
}

TEST_F(DriverTest, WorkDirectoryThatIsAFileIsRefused) {
  // A plain file at that path is refused in the same words as a link, and keeps its bytes.
  writeFile(workDir(), "tiedosto");
  addPacket("A.QWK", packetOf("AAA", 1));
  ProcessResult r = run();
  EXPECT_NE(r.out.find(" ei ole tämän käyttäjän hakemisto, paketteja ei avata\r\n"_cp.str()), std::string::npos);
  EXPECT_EQ(readFile(workDir()), "tiedosto");
  EXPECT_FALSE(fileExists(install.path("DATA/AAA.INF")));
}

TEST_F(DriverTest, FilesLeftInTheWorkDirectoryDoNotJoinThePacket) {
  // A real directory of the same user, unlike in the two tests above, so the run accepts it and
  // has to clear it.
  ASSERT_EQ(::mkdir(workDir().c_str(), 0755), 0);
  // 001.NDX is the index of area 1. This one lists four messages there, and it is the one file
  // left over from the earlier packet.
  QwkPacket stale = packetOf("AAA", 4);
  for (auto& m : stale.messages) m.conference = 1;
  writeQwkDirectory(workDir(), {*findFile(stale.files(), "001.NDX")});
  QwkPacket p = packetOf("AAA", 1);
  // Area 1 is listed but has no messages in this packet, so a leftover 001.NDX could be taken for
  // its index.
  p.conferences = {{0, "Yleinen"}, {1, "Toinen"}};
  addPacket("A.QWK", p);
  ProcessResult r = run();
  // Two areas, Toinen with 0 messages, and a total of 1; use of the old index would show in these
  // numbers.
  EXPECT_EQ(readFile(install.path("DATA/AAA.BBS")), "2\r\n\r\n\r\n0 1 1 0 0 0 Yleinen\r\n1 0 0 0 0 1 Toinen\r\n1\r\n");
  EXPECT_FALSE(fileExists(workDir()));
}

TEST_F(DriverTest, SamplePacketImports) {
  std::string sample = readFile(KVL_SAMPLE_PACKET);
  ASSERT_FALSE(sample.empty());
  // The run works on a copy, because an import may delete its packet.
  writeFile(packetDir() + "DEMOBBS.QWK", sample);
  ProcessResult r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("Paina"), std::string::npos) << r.out;
  std::string info = readFile(install.path("DATA/DEMOBBS.INF"));
  EXPECT_TRUE(info.starts_with("DEMOBBS\r\nKuvelon Demo-BBS\r\n")) << info;
  // The log of 2000 lines is stored whole, its tabs kept.
  const std::string log = readFile(install.path("DATA/DEMOBBS.MSG"));
  // The searches below start at logStart, so a matching line in an earlier message cannot stand in
  // for the log's.
  const std::size_t logStart = log.find("\r\nLinja\tNopeus\tAuki\r\n");
  ASSERT_NE(logStart, std::string::npos);
  EXPECT_NE(log.find("\r\n16.03.97\t", logStart), std::string::npos);
  EXPECT_NE(log.find("\r\nLokin loppu.\r\n", logStart), std::string::npos);
  // The areas of today's boards are there with their messages and full headers.
  const std::string bbs = readFile(install.path("DATA/DEMOBBS.BBS"));
  // The leading "\r\n" ties the area number to the start of a line, so a longer number that ends
  // in 1001 would not match. The last column and the name are left open.
  for (const char* line : {"\r\n1001 1 1 0 0 ", "\r\n2001 1 1 1 0 ", "\r\n2002 1 1 0 0 "})
    EXPECT_NE(bbs.find(line), std::string::npos) << line << bbs;
  const std::string msg = readFile(install.path("DATA/DEMOBBS.MSG"));
  for (const std::string& line :
       {"\r\nAihe: Uusi verkkoyhteys toimii - kokeile \"nykyaikaista\" QWK-pakettia\r\n@MSGID: "_cp.str(),
        "\r\nVastaanottaja: KALLE KOEKANIN, retrokerhon puheenjohtaja\r\n"_cp.str(),
        "\r\nLähettäjä: Retrokerhon sihteeri Annukka Äänekoski\r\n"_cp.str(),
        "kaikki näkyvät oikein...\r\nYmpyrän kehä on 2πr.\r\n"_cp.str()})
    EXPECT_NE(msg.find(line), std::string::npos) << line;
}

// The demo's packet as today's hosts write it: every message stored, so
// the packet is deleted; run again, it is not imported twice.
TEST_F(DriverTest, TodaysSamplePacketImports) {
  const std::string sample = readFile(KVL_TODAYS_SAMPLE_PACKET);
  ASSERT_FALSE(sample.empty());
  writeFile(packetDir() + "NYKYBBS.QWK", sample);
  ProcessResult r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("Paina"), std::string::npos) << r.out;
  // The board's name is the packet's text: in the C locale its ä is '?'.
  EXPECT_NE(r.out.find("Nykyp?iv?n BBS  5 viestiä paketissa \r\n"_cp.str()), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" Ohitetaan 203 aluetta, joissa ei ole viestejä"_cp.str()), std::string::npos) << r.out;
  EXPECT_FALSE(fileExists(packetDir() + "NYKYBBS.QWK"));
  const std::string bbs = readFile(install.path("DATA/NYKYBBS.BBS"));
  for (const char* line : {"\r\n1001 2 2 0 0 0 Yleinen\r\n", "\r\n2202 1 1 0 0 2 Japani\r\n", "\r\n2203 2 2 1 0 3 Taide\r\n"})
    EXPECT_NE(bbs.find(line), std::string::npos) << line;
  const std::string msg = readFile(install.path("DATA/NYKYBBS.MSG"));
  // The row of '?' is text that code page 437 has no characters for. The shaded blocks are code
  // page 437 bytes already and must come through unconverted. The last string shows the subject
  // cut to 25 characters: "Ylläpitäjän tiedote: ääne" is 11 + 1 + 8 + 1 + 4.
  for (const std::string& line :
       {"\r\nTämä viesti tuli UTF-8:na ilman merkintää, rivit päättyvät pelkkään LF:ään.\r\n\r\n"_cp.str(),
        "\r\n??????????????\r\n"_cp.str(), std::string("\r\n\xDB\xDB\xB2\xB2\xB1\xB1\xB0\xB0 KUVELO "),
        "\r\nLähettäjä: Taidekerhon puheenjohtaja Aino Äänismaa\r\n"_cp.str(),
        "\r\nAihe: Ylläpitäjän tiedote: äänestys päättyy\r\n"_cp.str(),
        "(1001:Yleinen) Ylläpitäjän tiedote: ääne\r\n"_cp.str()})
    EXPECT_NE(msg.find(line), std::string::npos) << line;
  writeFile(packetDir() + "NYKYBBS.QWK", sample);
  r = run();
  EXPECT_NE(r.out.find("Paketti on jo avattu aiemmin"), std::string::npos) << r.out;
}

TEST_F(DriverTest, MissingPacketDirectoryIsSaid) {
  auto ini = install.defaultIniLines();
  ini[2] = install.path("EIOLE/");
  install.writeIni(ini);
  ProcessResult r = run();
  EXPECT_EQ(r.status, 0);
  const std::string line = "Pakettihakemistoa " + install.path("EIOLE/") +
                           " ei ole: paketteja ei avata. Korjaa KUVELO.INI:n rivi 3\r\n"_cp.str();
  // For an output shorter than the line, the subtraction below would wrap round and substr would
  // throw.
  ASSERT_GE(r.out.size(), line.size());
  EXPECT_EQ(r.out.substr(r.out.size() - line.size()), line);
  EXPECT_FALSE(fileExists(install.path("EIOLE")));
  // An existing empty directory stays silent.
  install.writeIni();
  EXPECT_EQ(run().out.find("Pakettihakemistoa"), std::string::npos);
}

// Packets named on the command line are imported where they lie, and only
// they; one from outside packetDir is never deleted, one inside is as line 9 says.
TEST_F(DriverTest, NamedPacketsOnlyAndReadWhereTheyAre) {
  addPacket("A.QWK", packetOf("AAA", 1));
  addPacket("B.QWK", packetOf("BBB", 2));
  ASSERT_EQ(::mkdir(install.path("MUUALLA").c_str(), 0755), 0);
  ASSERT_TRUE(writeQwkZip(install.path("MUUALLA/C.QWK"), packetOf("CCC", 3).files()));
  // C lies outside the packet directory and must survive; B lies inside and is deleted after its
  // import. A is not named and must stay untouched.
  ProcessResult r = install.run("kvlavaa", {install.path("MUUALLA/C.QWK"), packetDir() + "B.QWK"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(fileExists(install.path("DATA/CCC.BBS")));
  EXPECT_TRUE(fileExists(install.path("DATA/BBB.BBS")));
  EXPECT_FALSE(fileExists(install.path("DATA/AAA.BBS")));
  EXPECT_TRUE(fileExists(install.path("MUUALLA/C.QWK")));
  EXPECT_FALSE(fileExists(packetDir() + "B.QWK"));
  EXPECT_TRUE(fileExists(packetDir() + "A.QWK"));
  EXPECT_NE(r.out.find(install.dir() + "PKUNZIP  " + install.path("MUUALLA/C.QWK") + " " + workDir()), std::string::npos)
      << r.out;

  // A name relative to the directory the program was started in.
  ASSERT_TRUE(writeQwkZip(install.path("MUUALLA/D.QWK"), packetOf("DDD", 1).files()));
  // In sh -c the word after the script is $0, so MUUALLA is $1 and the program $2. The shell
  // changes directory first, which makes D.QWK relative to MUUALLA.
  ProcessResult rel = runProcess({"/bin/sh", "-c", "cd \"$1\" && \"$2\" D.QWK", "sh", install.path("MUUALLA"),
                                  install.path("kvlavaa")});
  EXPECT_EQ(rel.status, 0) << rel.out;
  // The base still goes to the installation's DATA/, not to the directory the program was started
  // in.
  EXPECT_TRUE(fileExists(install.path("DATA/DDD.BBS")));
  EXPECT_TRUE(fileExists(install.path("MUUALLA/D.QWK")));
  EXPECT_TRUE(fileExists(packetDir() + "A.QWK"));
}

// A named packet that is not there is said; with none to import, status 2.
TEST_F(DriverTest, NamedPacketThatIsMissing) {
  addPacket("A.QWK", packetOf("AAA", 1));
  // A missing name does not make the program fall back to the packet directory: A is neither
  // imported nor deleted.
  ProcessResult r = install.run("kvlavaa", {install.path("EIOLE.QWK")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("Virhe: pakettia " + install.path("EIOLE.QWK") + " ei ole\r\n"), std::string::npos) << r.out;
  EXPECT_FALSE(fileExists(install.path("DATA/AAA.BBS")));
  EXPECT_TRUE(fileExists(packetDir() + "A.QWK"));
}

TEST_F(DriverTest, BaseOfTheOldShapeIsWrittenAsBefore) {
  const std::string golden = KVL_OLD_BASE_DIR;
  const char* const files[] = {"BENCH.BBS", "BENCH.IND", "BENCH.INF", "BENCH.MSG"};
  // From an empty base, then a second packet onto a base the earlier
  // importer wrote: the same bytes as that importer wrote.
  writeFile(packetDir() + "BENCH.QWK", readFile(golden + "/FIRST.QWK"));
  ASSERT_EQ(run().status, 0);
  for (const char* name : files)
    EXPECT_EQ(readFile(install.path("DATA/") + name), readFile(golden + "/first/" + name)) << name;
  // The recorded first base is written over the one just made, so the second import starts from
  // the earlier importer's bytes even if a comparison above failed.
  for (const char* name : files) writeFile(install.path("DATA/") + name, readFile(golden + "/first/" + name));
  writeFile(packetDir() + "BENCH.QWK", readFile(golden + "/SECOND.QWK"));
  ASSERT_EQ(run().status, 0);
  for (const char* name : files) {
    const std::string expected = readFile(golden + "/second/" + name);
    // An empty expected file would let an empty result pass as equal.
    ASSERT_FALSE(expected.empty()) << name;
    EXPECT_EQ(readFile(install.path("DATA/") + name), expected) << name;
  }
}

TEST(UnpackTest, OverlongCommandLineIsReported) {
  ::setenv("LC_ALL", "C", 1);
  Config config;
  // 5000 characters in the directory name alone make the command line too long to run.
  config.packetDir = "/" + std::string(5000, 'p') + "/";
  config.pkzipDir = "/nonexistent/";
  config.unpackPrefix = config.pkzipDir + "PKUNZIP ";
  std::string out = captureOutput([&] { EXPECT_FALSE(unpackPacket(config, "A.QWK", "/tmp/KUVELO$")); });
  // The whole command line is still printed, then -1 as for a PKUNZIP that was not found, but with
  // the length as the reason instead of the path.
  EXPECT_EQ(out, "/nonexistent/PKUNZIP  " + config.packetDir + "A.QWK /tmp/KUVELO$" +
                     "Virhe: ei pysty purkamaan viestipakettia A.QWK [-1 ] \r\nKomentorivi on liian pitkä. \r\n"_cp.str());
}

}  // namespace
}  // namespace kvl::test
