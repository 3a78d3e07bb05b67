// kvlclean run as a program in a temporary installation.
#include <gtest/gtest.h>

#include "common/message_entry.h"
#include "platform/file_io.h"
#include "tests/maintenance/board_fixture.h"
#include "tests/support/temp_install.h"

namespace kvl {
namespace {

// The bytes are code page 437, where \x84 is ä. The tests that run without a locale of their own
// expect them unconverted.
const std::string kStart =
    "\r\n * K U V E L O * \r\nViestitiedostojen yll\x84pito k\x84ynniss\x84, odota... \r\n";

// Half open: range(0, 16) gives 0 to 15, and from >= to gives an empty list.
std::vector<int> range(int from, int to) {
  std::vector<int> out;
  for (int i = from; i < to; ++i) out.push_back(i);
  return out;
}

TEST(KvlcleanProgram, CompactsEveryBoardInOneRun) {
  test::TempInstall install({"kvlclean"});
  test::Board alfa = test::compactionBoard(50);
  std::vector<int> alfaKept;
  // Dropping the multiples of 5 leaves 40 of 50 messages, listed from 49 down to 1, so the index
  // order runs against the numbering and must survive compaction.
  for (int i = 49; i >= 0; --i)
    if (i % 5 != 0) alfaKept.push_back(i);
  test::writeBoard(install.dir(), "ALFA", "Alfa BBS", alfa, alfaKept);
  test::Board beeta = test::compactionBoard(16, 3);
  test::writeBoard(install.dir(), "BEETA", "Beeta \x8E\x99", beeta, range(0, 16));
  // Read before the run, since the check below needs the bytes as they stood then.
  const std::string alfaArea = test::readFile(install.path("DATA/ALFA.BBS"));
  const std::string alfaInfo = test::readFile(install.path("DATA/ALFA.INF"));

  const auto run = install.run("kvlclean");
  // The dots are part of the expected output: two for the 40 messages kept in the first board, one
  // for the 16 of the second.
  EXPECT_EQ(run.status, 0);
  // The board's name is outside text: in the C locale 0x80-0x9F are '?'.
  EXPECT_EQ(run.out, kStart + "\r\n Alfa BBS .." + "\r\n Beeta ?? .");
  EXPECT_EQ(test::readFile(install.path("DATA/ALFA.MSG")), test::compactedText(alfa, alfaKept));
  EXPECT_EQ(test::readFile(install.path("DATA/BEETA.MSG")), test::compactedText(beeta, range(0, 16)));
  EXPECT_EQ(test::readFile(install.path("DATA/ALFA.IND")).size(), 40 * IndexRecordSize);
  // The area file and the info file are not touched.
  EXPECT_EQ(test::readFile(install.path("DATA/ALFA.BBS")), alfaArea);
  EXPECT_EQ(test::readFile(install.path("DATA/ALFA.INF")), alfaInfo);
  // Neither name may be left in DATA once a board is done.
  for (const char* f : {"DATA/ALFA.MSX", "DATA/ALFA.INX", "DATA/BEETA.MSX", "DATA/BEETA.INX"})
    EXPECT_FALSE(fileExists(install.path(f))) << f;
}

TEST(KvlcleanProgram, FailedBoardIsLeftAsItWasAndTheNextIsStillCompacted) {
  test::TempInstall install({"kvlclean"});
  test::Board alfa = test::compactionBoard(30);
  test::writeBoard(install.dir(), "ALFA", "Alfa BBS", alfa, range(0, 30));
  // Not const, because one record is patched in place below. The patched string then serves as the
  // expected index after the run.
  std::string index = test::readFile(install.path("DATA/ALFA.IND"));
  const std::string text = test::readFile(install.path("DATA/ALFA.MSG"));
  // Record 20 points past the end of the text file.
  MessageEntry bad = decodeIndexRecord(reinterpret_cast<const unsigned char*>(index.data()) + 20 * IndexRecordSize);
  // 5000 bytes beyond the end, so no text can be found there whatever the line count says.
  bad.msgOffset = static_cast<std::int32_t>(text.size() + 5000);
  bad.lineCount = 3;
  // Written back over the same record-sized slot, so the other 29 records keep their bytes.
  encodeIndexRecord(bad, reinterpret_cast<unsigned char*>(index.data()) + 20 * IndexRecordSize);
  test::writeFile(install.path("DATA/ALFA.IND"), index);
  test::Board beeta = test::compactionBoard(6);
  test::writeBoard(install.dir(), "BEETA", "Beeta", beeta, {5, 0, 1});

  const auto run = install.run("kvlclean");
  // A board that fails does not change the exit status; only the printed text tells of it.
  EXPECT_EQ(run.status, 0);
  // One dot comes out before the bad record stops the board. Beeta, with three messages, gets
  // none.
  EXPECT_EQ(run.out, kStart + "\r\n Alfa BBS .Vakava virhe, p\x84ivitys keskeytynyt\r\n" + "\r\n Beeta ");
  EXPECT_EQ(test::readFile(install.path("DATA/ALFA.MSG")), text);
  // The damaged index itself must come through byte for byte, with no attempt to repair it or drop
  // the record.
  EXPECT_EQ(test::readFile(install.path("DATA/ALFA.IND")), index);
  EXPECT_FALSE(fileExists(install.path("DATA/ALFA.MSX")));
  EXPECT_FALSE(fileExists(install.path("DATA/ALFA.INX")));
  EXPECT_EQ(test::readFile(install.path("DATA/BEETA.MSG")), test::compactedText(beeta, {5, 0, 1}));
}

TEST(KvlcleanProgram, WithoutBoardsOnlyTheStartMessage) {
  test::TempInstall install({"kvlclean"});
  // A text file without its .BBS does not make a board, so it is neither announced nor altered.
  test::writeFile(install.path("DATA/ALFA.MSG"), "x\r\n");
  const auto run = install.run("kvlclean");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kStart);
  EXPECT_EQ(test::readFile(install.path("DATA/ALFA.MSG")), "x\r\n");
}

// The expected lines also fix the order: ALFA, PITKANIMI, ZETA, then x, as upper case sorts before
// lower case in byte order. A file that is reported does not stop the boards after it.
TEST(KvlcleanProgram, MissingInfoFileAndUnfitNamesAreReported) {
  test::TempInstall install({"kvlclean"});
  test::Board zeta = test::compactionBoard(4);
  test::writeBoard(install.dir(), "ZETA", "Zeta", zeta, {2});
  test::writeFile(install.path("DATA/ALFA.BBS"), "0\r\n\r\n\r\n0\r\n");
  test::writeFile(install.path("DATA/PITKANIMI.BBS"), "0\r\n\r\n\r\n0\r\n");
  // The escape byte in the name must come out as '?', while the blank after it is printed as it
  // is.
  test::writeFile(install.path("DATA/x\x1b y.BBS"), "0\r\n\r\n\r\n0\r\n");

  const auto run = install.run("kvlclean");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kStart + "\r\nVirhe! Ei avaa: ALFA.INF" +
                         "\r\nOhitetaan PITKANIMI.BBS: nimi ei kelpaa BBS-tunnukseksi" + "\r\n Zeta " +
                         "\r\nOhitetaan x? y.BBS: nimi ei kelpaa BBS-tunnukseksi");
  EXPECT_EQ(test::readFile(install.path("DATA/ZETA.MSG")), test::compactedText(zeta, {2}));
}

TEST(KvlcleanProgram, VersionStampOnly) {
  test::TempInstall install({"kvlclean"});
  test::Board zeta = test::compactionBoard(4);
  // Only one of four messages is in the index, so the board would have something to compact if the
  // run went that far.
  test::writeBoard(install.dir(), "ZETA", "Zeta", zeta, {2});
  const std::string text = test::readFile(install.path("DATA/ZETA.MSG"));
  // A bare # and a # with more after it both count: the stamp is printed without the start message
  // or a line end.
  for (const char* arg : {"#", "#x"}) {
    const auto run = install.run("kvlclean", {arg});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "KVLCLEAN H#1 1997");
  }
  EXPECT_EQ(test::readFile(install.path("DATA/ZETA.MSG")), text);
}

TEST(KvlcleanProgram, Utf8ConsoleGetsConvertedText) {
  test::TempInstall install({"kvlclean"});
  const auto run = install.run("kvlclean", {}, {}, {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(run.status, 0);
  // The same text as kStart, but each \x84 has become the two UTF-8 bytes C3 A4.
  EXPECT_EQ(run.out, "\r\n * K U V E L O * \r\nViestitiedostojen yll\xC3\xA4pito k\xC3\xA4ynniss\xC3\xA4, odota... \r\n");
}

}  // namespace
}  // namespace kvl
