// The control-file phase: CONTROL.DAT lines, conferences, side files and
// the identifier check.
#include <gtest/gtest.h>

#include <cctype>

#include "importer/control_file.h"
#include "import_harness.h"
#include "platform/cp437.h"
#include "tests/support/temp_install.h"

namespace kvl::test {
namespace {

using namespace kvl::literals;

// Writes the bytes as CONTROL.DAT in the working directory and parses them straight away, with no
// import around it. The check is an EXPECT because gtest's ASSERT macros cannot be used in a
// function that returns a value, so after a failed read the caller still gets a record and its own
// checks run too.
ControlFile readControl(const std::string& bytes) {
  writeFile("CONTROL.DAT", bytes);
  ControlFile c;
  EXPECT_TRUE(readControlFile("CONTROL.DAT", c));
  return c;
}

// The tests replace lines by 0-based position, so the order matters: 3 is the sysop, 4 the
// identifier, 5 the packet time, 9 the message count. Position 10 holds the number of conferences
// less one: "1" here announces two number and name pairs, 0 and 3, and the three side file names
// follow them.
std::vector<std::string> headLines() {
  return {"Testi-BBS", "Helsinki", "09-123", "Sysop Sampo,Sysop", "0,TESTBBS", "03-17-1997,21:05:00",
          "KALLE KOEKANIN", "MENU", "0", "12", "1", "0", "Yleinen", "3", "Kolmas", "WELCOME", "NEWS", "GOODBYE"};
}

TEST_F(ImportTest, ControlFileLines) {
  ControlFile c = readControl(crlfLines(headLines()));
  EXPECT_EQ(c.bbsName, "Testi-BBS");
  EXPECT_EQ(c.sysopName, "Sysop Sampo");
  EXPECT_EQ(c.bbsId, "TESTBBS");
  EXPECT_EQ(c.packetTime, "03-17-1997,21:05:00");
  EXPECT_EQ(c.userName, "KALLE KOEKANIN");
  EXPECT_EQ(c.messageCount, 12);
  // The count line says "1", which stands for two conferences.
  ASSERT_EQ(c.conferences.size(), 2u);
  EXPECT_EQ(c.conferences[1].number, 3);
  EXPECT_EQ(c.conferences[1].name, "Kolmas");
  EXPECT_EQ(c.welcomeFile, "WELCOME");
  EXPECT_EQ(c.newsFile, "NEWS");
  EXPECT_EQ(c.goodbyeFile, "GOODBYE");
}

// The sysop is the text before the first comma, or the whole line without one, cut to 25 bytes.
// The identifier is what follows the first comma, or the whole line, cut to 8: "0,PITKATUNNUS"
// gives "PITKATUN", and "1,2,3" keeps its second comma as "2,3".
TEST_F(ImportTest, ControlFileFieldsAreCutAndLinesWithoutCommaStayInPlace) {
  struct Case {
    int line;  // 0-based line replaced
    std::string text;
    std::string sysop, id;
  } cases[] = {
      {3, "Nimi ilman pilkkua", "Nimi ilman pilkkua", "TESTBBS"},
      {3, "Pitk\x84 sysopin nimi joka ylitt\x84\x84 rajan,Sysop", "Pitk\x84 sysopin nimi joka y", "TESTBBS"},
      {3, "Sampo, Sysop, toinen", "Sampo", "TESTBBS"},
      {4, "OMABBS", "Sysop Sampo", "OMABBS"},
      {4, "0,PITKATUNNUS", "Sysop Sampo", "PITKATUN"},
      {4, "1,2,3", "Sysop Sampo", "2,3"},
  };
  for (const auto& c : cases) {
    auto lines = headLines();
    lines[c.line] = c.text;
    ControlFile f = readControl(crlfLines(lines));
    EXPECT_EQ(f.sysopName, c.sysop) << c.text;
    EXPECT_EQ(f.bbsId, c.id) << c.text;
    // The packet time and the welcome name stand after the replaced line, so they come out right
    // only if that line took up exactly one line.
    EXPECT_EQ(f.packetTime, "03-17-1997,21:05:00") << c.text;
    EXPECT_EQ(f.welcomeFile, "WELCOME") << c.text;
  }
}

// Every line is read whole and cut afterwards: an over-long line never
// shifts the lines after it into the wrong fields.
TEST_F(ImportTest, OverlongLinesAreCutAndShiftNothing) {
  // The lengths run from just over a field's width to thousands of bytes. In the identifier case
  // the comma comes after 150 digits, and in the count case the number comes after 150 blanks;
  // both values must still be found.
  struct Case {
    int line;  // 0-based line replaced
    std::string text;
  } cases[] = {
      {0, std::string(100, 'N')},
      {0, std::string(5000, 'N')},
      {1, std::string(300, 'C')},
      {3, "Sysop " + std::string(114, 'S') + ",Sysop"},
      {3, std::string(120, 'S')},
      {4, std::string(150, '7') + ",TESTBBS"},
      {5, "03-17-1997,21:05:00" + std::string(90, ' ')},
      {6, "KALLE KOEKANIN" + std::string(200, ' ') + "x"},
      {9, std::string(150, ' ') + "12"},
      {12, std::string(84, 'Y')},
  };
  for (const auto& c : cases) {
    auto lines = headLines();
    lines[static_cast<std::size_t>(c.line)] = c.text;
    ControlFile f = readControl(crlfLines(lines));
    // Names the case by its 1-based line and its length, as the text itself can be 5000 bytes
    // long.
    SCOPED_TRACE("line " + std::to_string(c.line + 1) + " of " + std::to_string(c.text.size()));
    EXPECT_EQ(f.bbsName, c.line == 0 ? std::string(35, 'N') : "Testi-BBS");
    // One of the two sysop cases has its comma at position 120 and the other has none. Both lie
    // beyond the cut, so the first 25 bytes of the raw line are expected either way.
    if (c.line == 3)
      EXPECT_EQ(f.sysopName, c.text.substr(0, 25));
    else
      EXPECT_EQ(f.sysopName, "Sysop Sampo");
    EXPECT_EQ(f.bbsId, "TESTBBS");
    EXPECT_EQ(f.packetTime, "03-17-1997,21:05:00");
    // The cut drops the "x" at the far end but keeps the blanks inside the field's width: the name
    // is not trimmed.
    EXPECT_EQ(f.userName, c.line == 6 ? "KALLE KOEKANIN           " : "KALLE KOEKANIN");
    EXPECT_EQ(f.messageCount, 12);
    ASSERT_EQ(f.conferences.size(), 2u);
    EXPECT_EQ(f.conferences[0].name, c.line == 12 ? std::string(26, 'Y') : "Yleinen");
    EXPECT_EQ(f.conferences[1].number, 3);
    EXPECT_EQ(f.conferences[1].name, "Kolmas");
    EXPECT_EQ(f.welcomeFile, "WELCOME");
    EXPECT_EQ(f.newsFile, "NEWS");
    EXPECT_EQ(f.goodbyeFile, "GOODBYE");
  }
}

// Lines 4 and 5 split at their first comma within the line, however far in.
TEST_F(ImportTest, CommaBeyondTheOldLimitStaysWithinItsLine) {
  // The sysop line has no comma, while the next line has one after 120 digits. The two must be
  // split separately, each at its own comma or not at all.
  auto lines = headLines();
  lines[4] = std::string(120, '1') + ",FARBBS";
  lines[3] = std::string(130, 'S');
  ControlFile f = readControl(crlfLines(lines));
  EXPECT_EQ(f.bbsId, "FARBBS");
  EXPECT_EQ(f.sysopName, std::string(25, 'S'));
  EXPECT_EQ(f.packetTime, "03-17-1997,21:05:00");
}

// The count line gives the conferences less one: "0" is followed by one pair and "2" by three.
// With "-1" there are none, and the very next line is already the welcome name.
TEST_F(ImportTest, ConferenceCounts) {
  struct Case {
    std::vector<std::string> tail;  // from line 11 on
    std::size_t conferences;
    std::optional<std::string> welcome;
  } cases[] = {
      {{"0", "0", "Yleinen", "W", "N", "G"}, 1, "W"},
      {{"2", "0", "A", "1", "B", "2", "C", "W", "N", "G"}, 3, "W"},
      // A huge count ends with the file; no file names follow.
      {{"30000", "0", "A", "1", "B"}, 2, std::nullopt},
      {{"-1", "W"}, 0, "W"},
  };
  for (const auto& c : cases) {
    auto lines = headLines();
    // Keeps the lines up to the message count; the tail then supplies the conference count and all
    // that follows.
    lines.resize(10);
    lines.insert(lines.end(), c.tail.begin(), c.tail.end());
    ControlFile f = readControl(crlfLines(lines));
    EXPECT_EQ(f.conferences.size(), c.conferences) << c.tail[0];
    // An empty optional means that the file ended before the welcome name's line.
    EXPECT_EQ(f.welcomeFile, c.welcome) << c.tail[0];
  }
}

// Numbers 0 to 32767 are accepted, and both ends are listed here. An area outside the range gets a
// line of its own only if it has messages, as 32768 has two; the empty -3 and 99999 are just
// counted together.
TEST_F(ImportTest, ConferencesOutsideTheNumberRangeAreSkippedWithTheirMessagesNamed) {
  QwkPacket p = smallPacket(4);
  p.conferences = {{0, "Yleinen"},       {32768, "Liian suuri"}, {-3, "Negatiivinen"},
                   {32767, "Viimeinen"}, {1000, "Tuhat"},        {99999, "Tyhja"}};
  p.messages[1].conference = 32768;
  p.messages[2].conference = 32768;
  p.messages[3].conference = 1000;
  std::string out;
  ASSERT_EQ(import(p, &out), ImportResult::Ok);
  // The table is in number order, not in the packet's, and keeps 32767 although it is empty. The
  // figure before each name is the index of the area's first record: 0, 1, then 2 for the empty
  // area at the end. The last line is the total of stored messages.
  EXPECT_EQ(dataFile("TESTBBS.BBS"),
            "3\r\n\r\n\r\n0 1 1 0 0 0 Yleinen\r\n1000 1 1 0 0 1 Tuhat\r\n32767 0 0 0 0 2 Viimeinen\r\n2\r\n");
  EXPECT_TRUE(dataFile("TESTBBS.INF").ends_with("\r\n2\r\n6\r\n"));  // six listed
  const std::string range = "ohitetaan: numero ei ole välillä 0-32767, ";
  EXPECT_NE(out.find(utf8ToCp437("\r\n Alue 32768 (Liian suuri) " + range + "2 viestiä jää tallentamatta")),
            std::string::npos) << out;
  // The empty ones in one line.
  EXPECT_EQ(out.find("Negatiivinen"), std::string::npos) << out;
  EXPECT_NE(out.find(utf8ToCp437("\r\n Ohitetaan 2 aluetta, joissa ei ole viestejä")), std::string::npos) << out;
}

// 1203 conferences numbered 1001, 1002, ...: the table's 1000 areas go
// first to those with messages, in the packet or stored, even the last
// ones listed; the empty ones left over are named in one line.
TEST_F(ImportTest, ConferencesWithMessagesGetTheTableFirst) {
  // The numbers run from 1001 to 2203. The four areas with mail leave 996 places, which go to the
  // empty areas 1002 to 1997 in order, so 1998 to 2200 are left out: 203 areas.
  QwkPacket p = smallPacket(4);
  p.conferences.clear();
  for (int k = 0; k < 1203; ++k) p.conferences.push_back({1001 + k, "Alue " + std::to_string(1001 + k)});
  const int areas[] = {1001, 2201, 2202, 2203};
  for (int i = 0; i < 4; ++i) p.messages[static_cast<std::size_t>(i)].conference = areas[i];
  std::string out;
  ASSERT_EQ(import(p, &out), ImportResult::Ok);
  std::string bbs = dataFile("TESTBBS.BBS");
  EXPECT_TRUE(bbs.starts_with("1000\r\n\r\n\r\n1001 1 1 0 0 0 Alue 1001\r\n")) << bbs.substr(0, 80);
  EXPECT_NE(bbs.find("\r\n1997 0 0 0 0 1 Alue 1997\r\n2201 1 1 0 0 1 Alue 2201\r\n2202 1 1 0 0 2 Alue 2202\r\n"
                     "2203 1 1 0 0 3 Alue 2203\r\n4\r\n"),
            std::string::npos)
      << bbs.substr(bbs.size() - 200);
  EXPECT_EQ(bbs.find("1998 "), std::string::npos);
  EXPECT_EQ(index().size(), 4u);
  EXPECT_NE(out.find(utf8ToCp437("\r\n Ohitetaan 203 aluetta, joissa ei ole viestejä")), std::string::npos) << out;
  // No area with messages was left out, so no line names a single one.
  EXPECT_EQ(out.find("ohitetaan:"), std::string::npos);
  // The next packet has mail only in the last area: the stored ones keep theirs.
  QwkPacket next = p;
  next.packetTime = "03-18-1997,08:00:00";
  next.messages.resize(1);
  // Areas 2201 and 2202 are empty in this packet and listed past the first thousand, so only their
  // stored messages can hold their places. Area 2203 grows to two messages and still starts at
  // record 3.
  next.messages[0].conference = 2203;
  ASSERT_EQ(import(next, &out), ImportResult::Ok);
  bbs = dataFile("TESTBBS.BBS");
  EXPECT_NE(bbs.find("\r\n2201 1 1 0 0 1 Alue 2201\r\n2202 1 1 0 0 2 Alue 2202\r\n2203 2 2 0 0 3 Alue 2203\r\n5\r\n"),
            std::string::npos)
      << bbs.substr(bbs.size() - 200);
  EXPECT_EQ(index().size(), 5u);
}

// Index file names pad the number to three digits and let longer ones grow: 0 is 000.NDX and 12345
// is 12345.NDX.
TEST_F(ImportTest, ConferencesNumberedPast999AreImportedWithTheirIndexFiles) {
  QwkPacket p = smallPacket(5);
  p.conferences = {{0, "Sahkoposti"}, {1001, "Yleinen"}, {2001, "Ohjelmat"}, {2002, "Pelit"}, {12345, "Iso"}};
  const int areas[] = {0, 1001, 2001, 2002, 12345};
  for (int i = 0; i < 5; ++i) p.messages[static_cast<std::size_t>(i)].conference = areas[i];
  std::vector<QwkFile> files = p.files();
  // Checks the packet itself first: without these files the import below would not be tried with
  // index names longer than three digits.
  for (const char* name : {"000.NDX", "1001.NDX", "2001.NDX", "2002.NDX", "12345.NDX"})
    EXPECT_NE(findFile(files, name), nullptr) << name;
  std::string out;
  ASSERT_EQ(import(files, &out), ImportResult::Ok);
  EXPECT_EQ(dataFile("TESTBBS.BBS"), utf8ToCp437("5\r\n\r\n\r\n0 1 1 0 0 0 Sahkoposti\r\n1001 1 1 0 0 1 Yleinen\r\n"
                                                 "2001 1 1 0 0 2 Ohjelmat\r\n2002 1 1 0 0 3 Pelit\r\n"
                                                 "12345 1 1 0 0 4 Iso\r\n5\r\n"));
  // With one message in each area, the index records must follow the order of the area table.
  auto e = index();
  ASSERT_EQ(e.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(e[static_cast<std::size_t>(i)].area, areas[i]);
  EXPECT_NE(out.find("\r\n 5 viesti"), std::string::npos) << out;
  // The text block's second line names the real number.
  EXPECT_NE(dataFile("TESTBBS.MSG").find("(2001:Ohjelmat) S0003"), std::string::npos);
}

// The lower-case "welcome" finds WELCOME, and its bare LF is stored as CR LF. Names with a path
// are not followed, so no news or goodbye file is written. The packet's GOODBYE is not used in
// place of the goodbye name given, whereas NEWFILES.DAT is taken without being named in the
// control file.
TEST_F(ImportTest, SideFilesAreCopiedFromPlainNamesInAnyCase) {
  QwkPacket p = smallPacket(1);
  p.welcomeName = "welcome";
  p.newsName = "../KUVELO.INI";
  p.goodbyeName = "/etc/hostname";
  p.sideFiles = {{"WELCOME", "Tervetuloa\nLF-rivi\r\n"}, {"NEWFILES.DAT", "UUSI.ZIP\r\n"}, {"GOODBYE", "Hei\r\n"}};
  // Puts real contents behind the name, so that a copy would show up as a TESTBBS.NWS file.
  writeFile("KUVELO.INI", "ei saa kopioida\r\n");
  ASSERT_EQ(import(p), ImportResult::Ok);
  EXPECT_EQ(dataFile("TESTBBS.WEL"), "Tervetuloa\r\nLF-rivi\r\n");
  EXPECT_EQ(dataFile("TESTBBS.FLS"), "UUSI.ZIP\r\n");
  EXPECT_FALSE(dataExists("TESTBBS.NWS"));
  EXPECT_FALSE(dataExists("TESTBBS.OFF"));
}

// DOS ignored trailing blanks in names: "HELLO   " names HELLO.
TEST_F(ImportTest, SideFileNamesWithTrailingBlanksAreFound) {
  QwkPacket p = smallPacket(1);
  p.welcomeName = "HELLO   ";
  // Needs both rules at once: the blank is dropped and the case is ignored before NEWS matches.
  p.newsName = "news ";
  p.goodbyeName = "BYE";
  p.sideFiles = {{"HELLO", "Tervetuloa\r\n"}, {"NEWS", "Uutisia\r\n"}, {"BYE", "Hei\r\n"}};
  ASSERT_EQ(import(p), ImportResult::Ok);
  EXPECT_EQ(dataFile("TESTBBS.WEL"), "Tervetuloa\r\n");
  EXPECT_EQ(dataFile("TESTBBS.NWS"), "Uutisia\r\n");
  EXPECT_EQ(dataFile("TESTBBS.OFF"), "Hei\r\n");
}

// The stored list is put in place before the import and must come through it unchanged.
TEST_F(ImportTest, PacketWithoutNewFilesKeepsTheStoredList) {
  writeFile("DATA/TESTBBS.FLS", "VANHA.ZIP\r\n");
  ASSERT_EQ(import(smallPacket(1)), ImportResult::Ok);
  EXPECT_EQ(dataFile("TESTBBS.FLS"), "VANHA.ZIP\r\n");
}

// The identifiers tried are empty, hold a path, a blank, a slash, a backslash or bytes outside
// ASCII, or are just two dots. The message names the packet file, as there is no usable identifier
// to show.
TEST_F(ImportTest, BadIdentifierIsADamagedPacketAndWritesNothing) {
  for (std::string door : {"0,", "0,../ETC", "0,A B", "0,A/B", "0,A\\B", "0,\x8e\x99", "0,.."}) {
    QwkPacket p = smallPacket(1);
    p.doorLine = door;
    // The side files are there so that copying them before the identifier check would leave a
    // trace in the data directory.
    p.sideFiles = {{"WELCOME", "x\r\n"}, {"NEWFILES.DAT", "y\r\n"}};
    std::string out;
    EXPECT_EQ(import(p, &out), ImportResult::Damaged) << door;
    EXPECT_EQ(out, "Virhe : Virheellinen viestipaketti TESTBBS.QWK \n") << door;
    EXPECT_TRUE(dataSnapshot().empty()) << door;
  }
}

TEST_F(ImportTest, MissingControlFileIsADamagedPacket) {
  std::vector<QwkFile> files = smallPacket(1).files();
  // Passing nullopt takes the file out of the packet; the outcome is the same message as for a bad
  // identifier.
  setFile(files, "CONTROL.DAT", std::nullopt);
  std::string out;
  EXPECT_EQ(import(files, &out), ImportResult::Damaged);
  EXPECT_EQ(out, "Virhe : Virheellinen viestipaketti TESTBBS.QWK \n");
}

TEST_F(ImportTest, PacketFilesAreFoundInAnyCase) {
  std::vector<QwkFile> files = smallPacket(2).files();
  // Lower-cases the name of each file in the packet, the control file included. The cast to
  // unsigned char is needed because tolower is undefined for negative values.
  for (auto& f : files)
    for (char& ch : f.name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  ASSERT_EQ(import(files), ImportResult::Ok);
  EXPECT_EQ(index().size(), 2u);
}

}  // namespace
}  // namespace kvl::test
