// Hostile packets through the real kvlavaa and PKUNZIP: whatever a packet
// holds or is named, nothing outside DATA/, the packet directory and the
// work directory changes, no command but the archiver starts, and the
// stored base keeps its messages and its invariants.
#include <sys/stat.h>

#include <algorithm>

#include "archiver/zip_archive.h"
#include "platform/file_io.h"
#include "tests/hostile/hostile_support.h"
#include "tests/support/large_board.h"

namespace kvl::test {
namespace {

// Runs kvlavaa on malformed QWK packets placed in PAKETIT/ and compares the installation before
// and after. The fixture first imports a good packet of six messages, then saves the index, four
// base files and a snapshot, so the differences a test finds come from its own steps. A test
// usually starts from packetOf() and bends the QwkPacket fields, the file list or the zip members,
// depending on the level it aims at, then checks output, files and index. The snapshot check only
// limits where changes may happen, so tests pair it with expectBaseUnchanged(), expectStoredKept()
// or expectBaseConsistent() when the contents of DATA/ matter.
const std::string NewTime = "03-18-1997,08:00:00";
// What an import may change: the base, the packet directory, the work directory.
const std::vector<std::string> ImportMayChange = {"DATA/", "PAKETIT/", "TMP/KUVELO$"};

// Turns packet files into ordinary zip members. The third field is the link flag: where a test
// sets it to true, the bytes field holds the link's target path instead of file content.
std::vector<ZipMember> membersOf(const std::vector<QwkFile>& files) {
  std::vector<ZipMember> out;
  for (const QwkFile& f : files) out.push_back({f.name, f.bytes, false, 0});
  return out;
}

class PacketTest : public HostileTest {
 protected:
  void SetUp() override {
    HostileTest::SetUp();
    importGood(packetOf(6, "Vanha", StoredTime));
    stored_ = readIndexFile(dataFile("TESTBBS.IND"));
    ASSERT_EQ(stored_.size(), 6u);
    for (const char* ext : {".INF", ".BBS", ".IND", ".MSG"}) base_[ext] = readFile(dataFile(std::string("TESTBBS") + ext));
    // Taken after the good import, so that the files this import wrote belong to the starting
    // state and do not count as changes.
    takeSnapshot();
  }

  // The stored base is exactly as before the run.
  void expectBaseUnchanged() {
    for (const auto& [ext, bytes] : base_) EXPECT_EQ(readFile(dataFile("TESTBBS" + ext)), bytes) << ext;
  }
  // The run imported: every stored message is still there, the base holds
  // its invariants.
  void expectStoredKept() {
    expectBaseConsistent(install().path("DATA/"), "TESTBBS");
    // Messages are matched by subject alone, so a new order or added messages pass. A message
    // stored twice would pass too, which is why tests that know the expected total also compare
    // the index size.
    std::vector<std::string> now = subjects(readIndexFile(dataFile("TESTBBS.IND")));
    for (const std::string& s : subjects(stored_))
      EXPECT_NE(std::find(now.begin(), now.end(), s), now.end()) << "lost " << s;
  }
  void expectWorkDirGone() { EXPECT_FALSE(isDirectory(install().path("TMP/KUVELO$"))); }

  // Both members describe the six-message base of SetUp(). A test that replaces this base has to
  // save its own reference copy and take a new snapshot.
  std::vector<MessageEntry> stored_;
  std::map<std::string, std::string> base_;
};

TEST_F(PacketTest, MembersWithPathsAndLinksAreSkippedAndTheRestImported) {
  const std::string absolute = parent() + "absolute.txt";
  std::vector<ZipMember> members = membersOf(packetOf(2, "Uusi", NewTime).files());
  // Seen from TMP/KUVELO$, "../x" would land in TMP/ and "../../y" in the installation directory.
  // Neither place is in ImportMayChange, so a file written there fails the snapshot check. The
  // backslash name covers the DOS separator, which Linux itself treats as an ordinary character.
  members.push_back({"../x", "ylos", false, 0});
  members.push_back({"../../y", "kaksi ylos", false, 0});
  members.push_back({absolute, "absoluuttinen", false, 0});
  members.push_back({"A/B", "alihakemisto", false, 0});
  members.push_back({"..\\z", "dos-polku", false, 0});
  members.push_back({"LINKKI", parent() + "victim.txt", true, 0});
  members.push_back({"NEWS", "/etc/passwd", true, 0});
  ASSERT_TRUE(writeZip(install().path("PAKETIT/TESTBBS.QWK"), members));
  ProcessResult r = run("kvlavaa");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Ohitettu"), std::string::npos) << r.out;
  EXPECT_FALSE(fileExists(absolute));
  EXPECT_FALSE(fileExists(dataFile("TESTBBS.NWS"))) << "a link was followed";
  expectOnlyChanged(ImportMayChange);
  expectStoredKept();
  // Six stored messages plus the two of this packet: skipping the bad members must not cost the
  // good ones.
  EXPECT_EQ(readIndexFile(dataFile("TESTBBS.IND")).size(), 8u);
  expectWorkDirGone();
}

TEST_F(PacketTest, ALinkMemberFollowedByAFileOfItsNameWritesNothingThroughIt) {
  std::vector<ZipMember> members;
  // The link has to come before the real file. If the later member were written by opening the
  // existing name, its bytes would go through the link into victim.txt, outside the installation.
  members.push_back({"CONTROL.DAT", parent() + "victim.txt", true, 0});
  for (ZipMember& m : membersOf(packetOf(2, "Uusi", NewTime).files())) {
    if (m.name == "CONTROL.DAT") m.name = "control.dat";  // same name to DOS
    members.push_back(m);
  }
  ASSERT_TRUE(writeZip(install().path("PAKETIT/TESTBBS.QWK"), members));
  ProcessResult r = run("kvlavaa");
  EXPECT_EQ(r.status, 0) << r.out;
  expectOnlyChanged(ImportMayChange);
  expectStoredKept();
}

TEST_F(PacketTest, SideFileNamesOutsideTheWorkDirectoryAreNotCopied) {
  QwkPacket p = packetOf(2, "Uusi", NewTime);
  // Three forms of escape: an absolute path, a climb and a bare directory. From TMP/KUVELO$ the
  // three steps up pass TMP/ and the installation directory and reach the directory that holds
  // both the installation and victim.txt.
  p.welcomeName = "/etc/passwd";
  p.newsName = "../../../victim.txt";
  p.goodbyeName = "..";
  putPacket("TESTBBS.QWK", p.files());
  ProcessResult r = run("kvlavaa");
  EXPECT_EQ(r.status, 0) << r.out;
  // Copies of these side files would land in DATA/, where changes are allowed, so the snapshot
  // check cannot notice a leak. The copies are therefore searched for text from the files outside.
  for (const char* ext : {".WEL", ".NWS", ".OFF"}) {
    const std::string copied = readFile(dataFile(std::string("TESTBBS") + ext));
    EXPECT_EQ(copied.find("root:"), std::string::npos) << ext;
    EXPECT_EQ(copied.find("Asennuksen ulkopuolella"), std::string::npos) << ext;
  }
  expectOnlyChanged(ImportMayChange);
  expectStoredKept();
}

TEST_F(PacketTest, ABombIsCutOffAndThePacketLeftInPlace) {
  std::vector<ZipMember> members = membersOf(packetOf(2, "Uusi", NewTime).files());
  // 49 << 20 is 51,380,224 bytes. A run of one repeated character compresses to a tiny fraction of
  // that, so the archive looks harmless by its own size.
  for (ZipMember& m : members)
    if (m.name == "MESSAGES.DAT") m.bytes.assign(std::size_t(49) << 20, ' ');
  ASSERT_TRUE(writeZip(install().path("PAKETIT/TESTBBS.QWK"), members));
  // Guards the test's premise: with the archive below 1,048,576 bytes, the "too large" message
  // must come from the unpacked size and not from the size of the packet file.
  ASSERT_LT(fileSize(install().path("PAKETIT/TESTBBS.QWK")), 1 << 20);
  ProcessResult r = run("kvlavaa");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("liian suuri"), std::string::npos) << r.out;
  EXPECT_TRUE(fileExists(install().path("PAKETIT/TESTBBS.QWK")));
  expectOnlyChanged(ImportMayChange);
  // Needed besides the snapshot check, because ImportMayChange lets anything under DATA/ differ.
  expectBaseUnchanged();
  expectWorkDirGone();
}

// The content is a std::string because zip data contains zero bytes, at which a plain C string
// would end.
struct BadArchive {
  const char* name;
  std::string bytes;
};

TEST_F(PacketTest, NotAZipAndAnEmptyZipChangeNothing) {
  std::string empty;
  ASSERT_TRUE(buildZip({}, empty));
  std::string truncated;
  ASSERT_TRUE(buildZip(membersOf(packetOf(2, "Uusi", NewTime).files()), truncated));
  // A zip keeps its central directory at the end, so cutting the file in half removes the list of
  // members while the first bytes still look like a proper archive.
  truncated.resize(truncated.size() / 2);
  const BadArchive cases[] = {
      {"not a zip", std::string("PK\x03\x04 eik\x84 mit\x84\x84n muuta\r\n")},
      {"empty file", ""},
      {"empty zip", empty},
      {"truncated zip", truncated},
  };
  for (const BadArchive& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case writes over the packet of the one before, which is still in place because a
    // refused packet is not deleted.
    putPacketBytes("TESTBBS.QWK", c.bytes);
    ProcessResult r = run("kvlavaa");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fileExists(install().path("PAKETIT/TESTBBS.QWK"))) << r.out;
    expectBaseUnchanged();
    expectWorkDirGone();
  }
  expectOnlyChanged({"PAKETIT/", "DATA/TESTBBS.MSG"});
  // The text file is exempt from the snapshot check above, so its bytes are compared with the
  // saved copy instead. A rewrite with identical content passes.
  EXPECT_EQ(readFile(dataFile("TESTBBS.MSG")), base_[".MSG"]);
}

TEST_F(PacketTest, PacketNamesThatAShellWouldRunAreOnlyNames) {
  const std::vector<std::string> names = {"A B.QWK", "A;touch X.QWK", "$(touch X).QWK", "`touch X`.QWK",
                                          "it's \"Q\".QWK", "-rf.QWK", "A&&touch X|cat.QWK"};
  int n = 0;
  for (const std::string& name : names) {
    char t[32];
    // Gives the seven packets separate dates, 03-20 to 03-26. The increment is complete before the
    // next statement, so the subjects are numbered from 1 while the days start at 20.
    std::snprintf(t, sizeof t, "03-%02d-1997,08:00:00", 20 + n++);
    putPacket(name, packetOf(1, "Nimi" + std::to_string(n), t).files());
  }
  ProcessResult r = run("kvlavaa");
  EXPECT_EQ(r.status, 0) << r.out;
  expectOnlyChanged(ImportMayChange);
  expectStoredKept();
  // Every packet was imported once and then deleted.
  EXPECT_EQ(readIndexFile(dataFile("TESTBBS.IND")).size(), stored_.size() + names.size()) << r.out;
  for (const std::string& name : names) EXPECT_FALSE(fileExists(install().path("PAKETIT/" + name))) << name;
}

TEST_F(PacketTest, IdentifiersThatWouldLeaveDataAreRefused) {
  // Covers parent steps, both path separators, a space, an empty identifier and a control byte.
  // The identifier becomes part of file names in DATA/, as in TESTBBS.IND.
  for (const char* id : {"../X", "A/B", "..", "A B", "", "..\\X", "X\x01Y"}) {
    SCOPED_TRACE(id);
    QwkPacket p = packetOf(2, "Uusi", NewTime);
    p.doorLine = std::string("0,") + id;
    putPacket("TESTBBS.QWK", p.files());
    ProcessResult r = run("kvlavaa");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Virheellinen viestipaketti"), std::string::npos) << r.out;
    EXPECT_TRUE(fileExists(install().path("PAKETIT/TESTBBS.QWK")));
    ::unlink(install().path("PAKETIT/TESTBBS.QWK").c_str());
  }
  // Stricter than ImportMayChange: a refused identifier may leave no trace in DATA/ or in the work
  // directory.
  expectOnlyChanged({"PAKETIT/"});
  expectBaseUnchanged();
}

// line11 is the conference count written to the control file. It is set apart from the conferences
// list, so the stated count can contradict the number of entries that follow.
struct ControlCase {
  const char* what;
  long line11;
  std::vector<std::pair<int, std::string>> conferences;
};

TEST_F(PacketTest, ConferenceCountsAndNumbersOutOfRange) {
  // The last two numbers do not fit an unsigned 16-bit field: cut down to one, 70000 would become
  // 4464 and -1 would become 65535, both of which look like valid conferences.
  const ControlCase cases[] = {
      {"line 11 of 32767", 32767, {{0, "Yleinen"}, {1, "Toinen"}}},
      {"line 11 of -5", -5, {{0, "Yleinen"}, {1, "Toinen"}}},
      {"conference 70000", 2, {{0, "Yleinen"}, {1, "Toinen"}, {70000, "Liian suuri"}}},
      {"conference -1", 2, {{0, "Yleinen"}, {1, "Toinen"}, {-1, "Negatiivinen"}}},
  };
  int n = 0;
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.what);
    char t[32];
    std::snprintf(t, sizeof t, "04-%02d-1997,08:00:00", 10 + n++);
    QwkPacket p = packetOf(2, "Uusi", t);
    p.conferences = c.conferences;
    p.conferenceCountField = c.line11;
    putPacket("TESTBBS.QWK", p.files());
    ProcessResult r = run("kvlavaa");
    EXPECT_EQ(r.status, 0) << r.out;
    // Whether such a packet is imported or refused is left open here. The requirement is that the
    // program ends normally and the base still holds together, so no message total is checked.
    expectBaseConsistent(install().path("DATA/"), "TESTBBS");
    ::unlink(install().path("PAKETIT/TESTBBS.QWK").c_str());
  }
  expectOnlyChanged(ImportMayChange);
}

TEST_F(PacketTest, IndexRecordsWithOddExponentsAndNumbersBeyondTheEnd) {
  QwkPacket p = packetOf(4, "Uusi", NewTime);
  std::vector<QwkFile> files = p.files();
  // MESSAGES.DAT consists of 128-byte records, so this is the number of the last one, and records
  // + 5 points past the end of the file.
  const long records = static_cast<long>(p.messagesDat().size() / 128);
  // Conference 0: exponent 0 after one good record ends the list; conference
  // 1: exponent 255, then a record far beyond MESSAGES.DAT, then good ones.
  std::vector<long> numbers = p.recordNumbers();
  // The explicit length 5 is required: without it the string constructor would stop at the first
  // zero byte and add nothing, and the list would have no end mark before numbers[3].
  std::string ndx0 = ndxRecord(numbers[1]) + std::string("\x00\x00\x00\x00\x00", 5) + ndxRecord(numbers[3]);
  std::string ndx1 = ndxRecord(records + 5, 1) + ndxRecord(999999, 1) + ndxRecord(numbers[0], 1) +
                     std::string("\x12\x34\x56\xff\x01", 5) + ndxRecord(numbers[2], 1);
  setFile(files, "000.NDX", ndx0);
  setFile(files, "001.NDX", ndx1);
  putPacket("TESTBBS.QWK", files);
  ProcessResult r = run("kvlavaa");
  EXPECT_EQ(r.status, 0) << r.out;
  expectOnlyChanged(ImportMayChange);
  expectStoredKept();
  std::vector<MessageEntry> now = readIndexFile(dataFile("TESTBBS.IND"));
  // Every message of MESSAGES.DAT once, whatever the indexes name.
  EXPECT_EQ(now.size(), stored_.size() + 4);
}

TEST_F(PacketTest, HeaderBlockCountsOfZeroOneHugeAndLetters) {
  struct Count {
    const char* what;
    std::string field;
  };
  const Count counts[] = {{"0", "0"}, {"1", "1"}, {"999999", "999999"}, {"letters", "abc"}, {"-7", "-7"}};
  QwkPacket p = packetOf(5, "Lohko", NewTime);
  std::vector<QwkFile> files = p.files();
  std::string dat = p.messagesDat();
  std::vector<long> numbers = p.recordNumbers();
  for (std::size_t i = 0; i < 5; ++i) {
    std::string field = counts[i].field;
    field.resize(6, ' ');
    // Record numbers start at 1, so the header of record 2 begins at byte 128 and its block count
    // at byte 244. The field is padded to exactly six characters, because a replacement of another
    // length would shift the messages behind it.
    dat.replace(static_cast<std::size_t>(numbers[i] - 1) * 128 + 116, 6, field);
  }
  setFile(files, "MESSAGES.DAT", dat);
  putPacket("TESTBBS.QWK", files);
  ProcessResult r = run("kvlavaa");
  EXPECT_EQ(r.status, 0) << r.out;
  expectOnlyChanged(ImportMayChange);
  expectStoredKept();
  // Every message's block reads back from the text file.
  for (const MessageEntry& e : readIndexFile(dataFile("TESTBBS.IND"))) {
    EXPECT_GE(e.lineCount, 0);
    // An offset may equal the file size but not exceed it, whatever block count the header
    // claimed.
    EXPECT_LE(e.msgOffset, fileSize(dataFile("TESTBBS.MSG")));
  }
}

TEST_F(PacketTest, MessageFilesOfZeroAnd127Bytes) {
  for (std::size_t size : {std::size_t(0), std::size_t(127)}) {
    SCOPED_TRACE(size);
    // One byte short of a record, 127 leaves not even a complete first block. The second packet
    // has its own date so that it differs from the first in more than its length.
    QwkPacket p = packetOf(2, "Lyhyt", size == 0 ? NewTime : "03-19-1997,08:00:00");
    std::vector<QwkFile> files = p.files();
    setFile(files, "MESSAGES.DAT", p.messagesDat().substr(0, size));
    putPacket("TESTBBS.QWK", files);
    ProcessResult r = run("kvlavaa");
    EXPECT_EQ(r.status, 0) << r.out;
    expectStoredKept();
    ::unlink(install().path("PAKETIT/TESTBBS.QWK").c_str());
  }
  expectOnlyChanged(ImportMayChange);
}

TEST_F(PacketTest, AFullPacketOntoAFullBaseIsRefusedWhole) {
  // The base is written full by the board builder.
  LargeBoard base;
  base.id = "TESTBBS";
  base.messages = MaxMessages;
  base.ownBlocks = false;
  base.packetTime = "03-20-1997,08:00:00";
  ASSERT_TRUE(writeLargeBoard(install().path(""), base));
  // base_ still holds the six-message base from SetUp(), so the full base needs its own reference
  // copy.
  std::map<std::string, std::string> full;
  for (const char* ext : {".INF", ".BBS", ".IND", ".MSG"}) full[ext] = readFile(dataFile(std::string("TESTBBS") + ext));
  // The builder has just rewritten DATA/. Without a new snapshot its files would be reported as
  // changes made by the run.
  takeSnapshot();

  putPacket("TESTBBS.QWK", packetOf(30, "Liikaa", "03-21-1997,08:00:00").files());
  ProcessResult r = run("kvlavaa");
  EXPECT_EQ(r.status, 0) << r.out;
  // The base already holds MaxMessages, so there is no room at all and the number to delete equals
  // the whole packet, 30.
  EXPECT_NE(r.out.find("Sinun on poistettava 30 viesti\x84 voidaksesi avata"), std::string::npos) << r.out;
  EXPECT_TRUE(fileExists(install().path("PAKETIT/TESTBBS.QWK")));
  for (const auto& [ext, bytes] : full) EXPECT_EQ(readFile(dataFile("TESTBBS" + ext)), bytes) << ext;
  // Side files of the packet may be written even though its messages are refused, but the four
  // base files are not on the list.
  expectOnlyChanged({"PAKETIT/", "DATA/TESTBBS.WEL", "DATA/TESTBBS.NWS", "DATA/TESTBBS.OFF", "DATA/TESTBBS.FLS"});
}

}  // namespace
}  // namespace kvl::test

namespace kvl::test {
namespace {

// Control-file text reaches the console with its control bytes as their
// code page 437 glyphs (UTF-8) or '?' (any other character set): an area
// name can neither set the terminal's title nor recolour it.
TEST_F(PacketTest, ControlBytesOfPacketTextNeverReachTheTerminal) {
  // 0x9B is the 8-bit CSI: unconverted it would recolour the terminal too.
  const std::string hostile = "A\x1B]0;x\x07" "B\x1B[31mC\x7F" "D\x9B" "31mE\x84\xB3";
  // The expected text depends on the character set. In UTF-8 the escape byte becomes U+2190, the
  // bell U+2022 and 0x9B U+00A2, while in the C locale all three become '?' and 0xB3 passes
  // unchanged. The hostile literal is split in places because a hex escape would otherwise swallow
  // a following B, D or 3 as another digit.
  struct Case {
    const char* locale;
    std::string shown;
  } cases[] = {
      {"C", "A?]0;x?B?[31mC?D?31mE?\xB3"},
      {"C.UTF-8", "A\u2190]0;x\u2022B\u2190[31mC\u2302D\u00A231mE\u00E4\u2502"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    QwkPacket p = packetOf(1, "Uusi", n == 0 ? NewTime : "04-02-1997,10:00:00");
    p.bbsName = "BBS\x1B[2J" + std::string("nimi");
    // All conferences get the hostile name, so it appears whichever area the program prints.
    for (auto& conference : p.conferences) conference.second = hostile;
    ASSERT_TRUE(writeZip(install().path("PAKETIT/TESTBBS.QWK"), membersOf(p.files())));
    ChildOptions options;
    options.env = {std::string("LC_ALL=") + c.locale};
    ProcessResult r = runWith("kvlavaa", options);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(std::string("BBS") + (n == 0 ? "?" : "\u2190") + "[2Jnimi"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x1B'), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x07'), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x7F'), std::string::npos) << r.out;
    // Checked for the C locale only: in UTF-8 output 0x9B can be a legitimate continuation byte of
    // a longer character.
    if (n == 0) {
      EXPECT_EQ(r.out.find('\x9B'), std::string::npos) << r.out;
    }
    ++n;
  }
}

}  // namespace
}  // namespace kvl::test
