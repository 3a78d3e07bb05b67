// PKUNZIP and PKZIP run as the importer and the reply packer run them:
// argv without a shell, absolute paths, a literal "DIR/*.*".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "archiver/zip_archive.h"
#include "platform/dir_search.h"
#include "tests/support/temp_install.h"

namespace kvl {
namespace {

namespace fs = std::filesystem;

// The name is joined straight on, so binDir() has to end in a slash.
std::string pkunzip() { return test::binDir() + "PKUNZIP"; }
std::string pkzip() { return test::binDir() + "PKZIP"; }

// Everything under `root`: path -> kind and contents, links not followed.
std::map<std::string, std::string> snapshot(const std::string& root) {
  // Keys are relative to `root`, so trees in two different directories can be compared, as the
  // round trip test does. The kind before the contents keeps an empty file ("file ") apart from a
  // directory ("dir").
  std::map<std::string, std::string> tree;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(e.path(), root).string();
    // The status of the link itself: a status that followed it would report a link to a file as a
    // plain file, and the tests could not tell whether a link had been replaced.
    auto st = e.symlink_status();
    if (fs::is_symlink(st))
      tree[rel] = "link " + fs::read_symlink(e.path()).string();
    else if (fs::is_directory(st))
      tree[rel] = "dir";
    else
      tree[rel] = "file " + test::readFile(e.path().string());
  }
  return tree;
}

// Counts the lines that are not blank, with either line ending. "a\r\n\r\nb" gives 2: "a\r"
// counts, the lone "\r" does not, and "b" counts though no newline ends it.
int lineCount(const std::string& out) {
  int n = 0;
  std::size_t start = 0;
  while (start < out.size()) {
    auto end = out.find('\n', start);
    // A last line without a newline runs to the end; `start` then becomes size + 1, which ends the
    // loop.
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(start, end - start);
    if (!line.empty() && line != "\r") ++n;
    start = end + 1;
  }
  return n;
}

// Each test gets its own temporary directory, removed afterwards. `out_` is where packets are
// unpacked, and `outside_` lies beside it to show writes that leave the target. `dir_` ends in a
// slash and the other two do not, so paths below them are joined differently.
class ArchiverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::makeTempDir("kvl-arc");
    out_ = dir_ + "KUVELO$";
    outside_ = dir_ + "outside";
    // The target has to exist beforehand: PKUNZIP is expected to refuse a missing one.
    ASSERT_EQ(::mkdir(out_.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(outside_.c_str(), 0755), 0);
  }
  void TearDown() override { test::removeTree(dir_); }

  test::ProcessResult unzip(const std::string& archive) {
    return test::runProcess({pkunzip(), archive, out_}, {}, dir_);
  }
  // Contents of the target directory.
  std::map<std::string, std::string> extracted() { return snapshot(out_); }

  std::string dir_, out_, outside_;
};

TEST_F(ArchiverTest, PkzipPacksEveryRegularFileUnderItsNameAlone) {
  std::string src = dir_ + "work/";
  ASSERT_EQ(::mkdir(src.c_str(), 0755), 0);
  std::string msg(5000, '\0');
  // The bytes run through 0 to 250 again and again, with NUL, CR, LF and 0x1A among them, so any
  // handling as text would change them. A period of 251 does not line up with power-of-two blocks,
  // so a misplaced block shows too.
  for (std::size_t i = 0; i < msg.size(); ++i) msg[i] = static_cast<char>(i % 251);
  test::writeFile(src + "MYBBS.MSG", msg);
  test::writeFile(src + "Lower.txt", "hei\r\n");
  test::writeFile(src + "NOEXT", "");
  // From here on come the entries that must stay out of the archive: a dot file, a directory with
  // its contents, and a link whose target does not exist.
  test::writeFile(src + ".hidden", "no");
  ASSERT_EQ(::mkdir((src + "SUBDIR").c_str(), 0755), 0);
  test::writeFile(src + "SUBDIR/INNER", "no");
  ASSERT_EQ(::symlink((outside_ + "/x").c_str(), (src + "LINK").c_str()), 0);

  std::string archive = dir_ + "up/MYBBS.REP";
  // The archive gets a directory of its own, so that a listing of it shows any file left beside
  // the archive.
  ASSERT_EQ(::mkdir((dir_ + "up").c_str(), 0755), 0);
  auto r = test::runProcess({pkzip(), archive, src + "*.*"}, {}, dir_);
  ASSERT_EQ(r.status, 0) << r.out;

  std::vector<ZipMember> members;
  ASSERT_TRUE(readZip(archive, members));
  std::map<std::string, std::string> got;
  for (const auto& m : members) {
    EXPECT_FALSE(m.symlink);
    got[m.name] = m.bytes;
  }
  // Compared as a map, so the order of the members in the archive does not matter.
  EXPECT_EQ(got, (std::map<std::string, std::string>{
                     {"Lower.txt", "hei\r\n"}, {"MYBBS.MSG", msg}, {"NOEXT", ""}}));
  // The archive replaced nothing else and left no temporary file.
  EXPECT_EQ(findFiles(dir_ + "up", "*"), std::vector<std::string>{"MYBBS.REP"});
}

TEST_F(ArchiverTest, PkzipReplacesTheOldArchiveWhole) {
  std::string src = dir_ + "work/";
  ASSERT_EQ(::mkdir(src.c_str(), 0755), 0);
  test::writeFile(src + "NEW.MSG", "new");
  // The old archive lies in the packed directory itself: it is not taken in.
  std::string archive = src + "A.REP";
  // NEW.MSG is in the old archive with other contents, which tells a replaced member from one that
  // was kept.
  ASSERT_TRUE(writeZip(archive, {{"OLD.MSG", "old"}, {"NEW.MSG", "stale"}}));
  auto r = test::runProcess({pkzip(), archive, src + "*.*"}, {}, dir_);
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<ZipMember> members;
  ASSERT_TRUE(readZip(archive, members));
  // One member means that OLD.MSG is gone and that A.REP, which "*.*" also matches, did not pack
  // itself.
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].name, "NEW.MSG");
  EXPECT_EQ(members[0].bytes, "new");
}

TEST_F(ArchiverTest, PkzipFailsWithOneLineAndKeepsTheOldArchive) {
  std::string src = dir_ + "work/";
  ASSERT_EQ(::mkdir(src.c_str(), 0755), 0);
  std::string empty = dir_ + "empty/";
  ASSERT_EQ(::mkdir(empty.c_str(), 0755), 0);
  test::writeFile(src + "X.MSG", "x");
  std::string old = dir_ + "OLD.REP";
  ASSERT_TRUE(writeZip(old, {{"KEEP.MSG", "keep"}}));
  std::string oldBytes = test::readFile(old);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string archive;
  } cases[] = {
      {"missing directory", {old, dir_ + "nowhere/*.*"}, old},
      {"empty directory", {old, empty + "*.*"}, old},
      {"unwritable archive path", {dir_ + "nodir/X.REP", src + "*.*"}, dir_ + "nodir/X.REP"},
      {"no arguments", {}, ""},
  };
  // Each case must fail with a status other than 0 and exactly one line that is not blank,
  // whatever the reason.
  for (const auto& c : cases) {
    std::vector<std::string> argv = {pkzip()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto r = test::runProcess(argv, {}, dir_);
    EXPECT_NE(r.status, 0) << c.what;
    EXPECT_EQ(lineCount(r.out), 1) << c.what << ": " << r.out;
  }
  // The first two cases name this archive as their target, so equal bytes show that a failed run
  // did not touch it.
  EXPECT_EQ(test::readFile(old), oldBytes);
  // The missing directory must not be created to make the archive path work.
  EXPECT_FALSE(fs::exists(dir_ + "nodir"));
}

TEST_F(ArchiverTest, RoundTripThroughBothPrograms) {
  std::string src = dir_ + "work/";
  ASSERT_EQ(::mkdir(src.c_str(), 0755), 0);
  test::writeFile(src + "CONTROL.DAT", "Kuvelo BBS\r\n");
  test::writeFile(src + "MESSAGES.DAT", std::string(1280, 'M'));
  ASSERT_EQ(test::runProcess({pkzip(), dir_ + "P.QWK", src + "*.*"}, {}, dir_).status, 0);
  auto r = unzip(dir_ + "P.QWK");
  ASSERT_EQ(r.status, 0) << r.out;
  // The names packed are upper case already; PKUNZIP changes names to upper case, so others would
  // not compare equal to the source.
  EXPECT_EQ(extracted(), snapshot(src));
}

// A path with ä under a UTF-8 locale is printed as it is named, once
// converted, not as its UTF-8 bytes taken for code page 437.
TEST_F(ArchiverTest, PathsArePrintedInTheLocalesForm) {
  const std::string home = dir_ + "K\xc3\xa4ytt\xc3\xa4j\xc3\xa4/";
  ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((home + "work").c_str(), 0755), 0);
  test::writeFile(home + "work/CONTROL.DAT", "Kuvelo BBS\r\n");
  // LC_ALL overrides LANG and the single locale categories, so the locale of the machine running
  // the tests has no effect.
  const std::vector<std::string> utf8 = {"LC_ALL=C.UTF-8", "LANG=C.UTF-8"};
  auto packed = test::runProcess({pkzip(), home + "P.QWK", home + "work/*.*"}, {}, dir_, utf8);
  ASSERT_EQ(packed.status, 0) << packed.out;
  EXPECT_NE(packed.out.find("PKZIP: " + home + "P.QWK\r\n"), std::string::npos) << packed.out;
  // Unpacks into the directory that was packed, so CONTROL.DAT is already there and must be
  // replaced without an error.
  auto unpacked = test::runProcess({pkunzip(), home + "P.QWK", home + "work"}, {}, dir_, utf8);
  ASSERT_EQ(unpacked.status, 0) << unpacked.out;
  EXPECT_NE(unpacked.out.find("PKUNZIP: puretaan " + home + "P.QWK\r\n"), std::string::npos) << unpacked.out;
  auto missing = test::runProcess({pkunzip(), home + "EI.QWK", home + "work"}, {}, dir_, utf8);
  EXPECT_NE(missing.out.find("PKUNZIP: arkistoa " + home + "EI.QWK ei l\xc3\xb6ydy"), std::string::npos) << missing.out;
  // C3 83 is the UTF-8 form of U+00C3: it appears when the first byte of an encoded ä is taken for
  // a character and encoded again.
  for (const std::string& out : {packed.out, unpacked.out, missing.out})
    EXPECT_EQ(out.find("\xc3\x83"), std::string::npos) << out;  // no double conversion
}

TEST_F(ArchiverTest, PkunzipExtractsMembersUpperCased) {
  std::string packet = dir_ + "MYBBS.QWK";
  // The length is given because the data starts with a NUL, at which a string made from the bare
  // literal would end.
  std::string data("\x00\xE3\x1A\xFF", 4);
  ASSERT_TRUE(writeZip(packet, {{"control.dat", "MYBBS\r\n"},
                                {"Messages.Dat", data},
                                {"EMPTY.NDX", ""},
                                {"DIR/", ""}}));
  auto r = unzip(packet);
  ASSERT_EQ(r.status, 0) << r.out;
  // No entry for DIR is expected: the directory member must not create one either.
  EXPECT_EQ(extracted(), (std::map<std::string, std::string>{{"CONTROL.DAT", "file MYBBS\r\n"},
                                                              {"MESSAGES.DAT", "file " + data},
                                                              {"EMPTY.NDX", "file "}}));
  // A directory member is passed over without a word.
  EXPECT_EQ(r.out.find("DIR"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("CONTROL.DAT"), std::string::npos) << r.out;
}

TEST_F(ArchiverTest, PkunzipSkipsHostileMembersAndWritesNothingOutside) {
  // An existing file, so that an overwrite shows as changed contents and not just as a new name.
  test::writeFile(outside_ + "/VICTIM", "original");
  struct Case {
    const char* what;
    ZipMember member;
  } cases[] = {
      {"parent directory", {"../X", "evil"}},
      {"parent of a sibling", {"../outside/VICTIM", "evil"}},
      {"absolute path", {outside_ + "/ABS", "evil"}},
      {"directory part", {"A/B", "evil"}},
      {"DOS directory part", {"A\\B", "evil"}},
      {"dot dot alone", {"..", "evil"}},
      {"symlink member", {"LINK", outside_ + "/VICTIM", true}},
  };
  for (const auto& c : cases) {
    std::string packet = dir_ + "H.QWK";
    // The good member comes after the bad one, so its extraction shows that a skipped member does
    // not end the run.
    ASSERT_TRUE(writeZip(packet, {c.member, {"OK.TXT", "good"}})) << c.what;
    // Taken after the packet is written, so the packet is in both snapshots. OK.TXT is the one
    // difference allowed and is erased from both; anything else new or changed anywhere under
    // `dir_` fails the case.
    auto before = snapshot(dir_);
    before.erase("KUVELO$/OK.TXT");
    auto r = unzip(packet);
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.out;
    EXPECT_EQ(extracted(), (std::map<std::string, std::string>{{"OK.TXT", "file good"}})) << c.what;
    auto after = snapshot(dir_);
    after.erase("KUVELO$/OK.TXT");
    EXPECT_EQ(after, before) << c.what;
    EXPECT_NE(r.out.find("Ohitettu"), std::string::npos) << c.what << ": " << r.out;
    // Removed so that the next case has to extract it again and cannot pass on a leftover.
    fs::remove(out_ + "/OK.TXT");
  }
  EXPECT_EQ(test::readFile(outside_ + "/VICTIM"), "original");
}

TEST_F(ArchiverTest, PkunzipSkipsAZipBomb) {
  std::string packet = dir_ + "BOMB.QWK";
  // 200 MiB of zeros, about 210 million bytes, which deflate packs at roughly a thousand to one.
  // The check below keeps the packet under 1 MiB, so its own size gives no hint of what it holds.
  ASSERT_TRUE(writeZip(packet, {{"BOMB.DAT", std::string(std::size_t(200) << 20, '\0')},
                                {"CONTROL.DAT", "after the bomb"}}));
  ASSERT_LT(fs::file_size(packet), std::uintmax_t(1) << 20);
  auto r = unzip(packet);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(extracted(), (std::map<std::string, std::string>{{"CONTROL.DAT", "file after the bomb"}}));
  EXPECT_NE(r.out.find("BOMB.DAT"), std::string::npos) << r.out;
}

TEST_F(ArchiverTest, PkunzipDoesNotFollowALinkInTheTargetDirectory) {
  test::writeFile(outside_ + "/VICTIM", "original");
  // The link has the name of the member to come; opening that name for writing in the ordinary way
  // would write through it into VICTIM.
  ASSERT_EQ(::symlink((outside_ + "/VICTIM").c_str(), (out_ + "/CONTROL.DAT").c_str()), 0);
  std::string packet = dir_ + "L.QWK";
  ASSERT_TRUE(writeZip(packet, {{"CONTROL.DAT", "from the packet"}}));
  auto r = unzip(packet);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(test::readFile(outside_ + "/VICTIM"), "original");
  // A link would be listed as "link ...", so "file" here shows that it was replaced by a regular
  // file.
  EXPECT_EQ(extracted(), (std::map<std::string, std::string>{{"CONTROL.DAT", "file from the packet"}}));
}

TEST_F(ArchiverTest, PkunzipRefusesWhatItCannotRead) {
  test::writeFile(dir_ + "TEXT.QWK", "Just text, no archive here at all.\r\n");
  test::writeFile(dir_ + "ZERO.QWK", "");
  // A sound archive, so that in the case using it the missing target directory is the only reason
  // to fail.
  ASSERT_TRUE(writeZip(dir_ + "GOOD.QWK", {{"CONTROL.DAT", "x"}}));
  struct Case {
    const char* what;
    std::vector<std::string> args;
  } cases[] = {
      {"not a ZIP", {dir_ + "TEXT.QWK", out_}},
      {"zero-length file", {dir_ + "ZERO.QWK", out_}},
      {"missing archive", {dir_ + "NONE.QWK", out_}},
      {"a directory", {outside_, out_}},
      {"missing target directory", {dir_ + "GOOD.QWK", dir_ + "nowhere"}},
      {"no arguments", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {pkunzip()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto r = test::runProcess(argv, {}, dir_);
    EXPECT_NE(r.status, 0) << c.what;
    EXPECT_EQ(lineCount(r.out), 1) << c.what << ": " << r.out;
    // Checked after each case, as all of them share one target directory.
    EXPECT_TRUE(extracted().empty()) << c.what;
  }
  EXPECT_FALSE(fs::exists(dir_ + "nowhere"));
}

// A ZIP without members still has its end record and is a success with nothing to do, unlike the
// zero-length file refused above.
TEST_F(ArchiverTest, PkunzipReadsAnEmptyArchive) {
  ASSERT_TRUE(writeZip(dir_ + "E.QWK", {}));
  auto r = unzip(dir_ + "E.QWK");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(extracted().empty());
}

TEST_F(ArchiverTest, PkunzipFailsOnDamagedDataAndLeavesNoPartFile) {
  std::string text;
  // Numbered lines pack well but not to almost nothing, which leaves enough deflated data to
  // damage.
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\r\n";
  std::string archive;
  // Built in memory, so that its bytes can be changed before the file is written.
  ASSERT_TRUE(buildZip({{"MESSAGES.DAT", text}}, archive));
  // Flip bytes in the middle of the deflated data (the local header and
  // the name take the first 42 bytes).
  ASSERT_GT(archive.size(), 200u);
  // The 42 bytes are a 30-byte header and the 12 of "MESSAGES.DAT", so bytes 60 to 79 lie in the
  // data and the headers stay readable. XOR with a value other than 0 changes every one of them.
  for (std::size_t i = 60; i < 80; ++i) archive[i] = static_cast<char>(archive[i] ^ 0x5A);
  test::writeFile(dir_ + "D.QWK", archive);
  auto r = unzip(dir_ + "D.QWK");
  EXPECT_NE(r.status, 0) << r.out;
  // The snapshot lists files of any name, so a partly written one under a temporary name would
  // fail this too.
  EXPECT_TRUE(extracted().empty());
}

}  // namespace
}  // namespace kvl
