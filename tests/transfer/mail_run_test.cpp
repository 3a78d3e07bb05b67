// The mail run against the tests' own hosts on 127.0.0.1: FTP, explicit-
// TLS FTPS and HTTP(S). Every fault leaves the packet, the reply packet and
// the reply store as they were, or the packet whole under a new name.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/transfer/mail_fixture.h"

namespace kvl::test {
namespace {

// Shared by packReplies, which writes it as TESTBBS.KND, and by the test that compares the kept
// index with it byte for byte.
const std::string ReplyIndex = "1\r\n0 1 0 0 \xe3SYSOP\xe3Kiitos\xe3        \r\n";

// The extra strings are switches for the test host, such as --cut-upload with its byte count,
// which make it misbehave in a chosen way.
HostOptions hostMode(const std::string& mode, std::vector<std::string> extra = {}) {
  HostOptions o;
  o.mode = mode;
  o.extra = std::move(extra);
  return o;
}

bool fileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Gives -1 when the file cannot be examined, so the waiting loops below can test for <= 0 and
// cover both a missing and a still empty file.
long fileSize(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// A reply store and the REP kvlvast makes of it (with its digest).
void packReplies(MailInstall& m) {
  // The board's data and the reply store must be in place before kvlvast runs, since it makes the
  // packet from them. Tests that take TESTBBS.INF as the sign of an import must not call this
  // helper, because it writes that file itself.
  writeFile(m.install.path("DATA/TESTBBS.INF"), crlfLines({"TESTBBS", "Testi-BBS", "Sysop", "KALLE KOEKANIN",
                                                           "03-17-1997,21:05:00", "0", "1"}));
  writeFile(m.replies() + "TESTBBS.KND", ReplyIndex);
  writeFile(m.replies() + "TESTBBS.0", "Hei kaikille\r\n");
  ProcessResult packed = m.install.run("kvlvast");
  // A failed ASSERT leaves only this helper, not the test that called it; gtest allows ASSERT only
  // in functions returning void, hence the return type.
  ASSERT_EQ(packed.status, 0) << packed.out;
  ASSERT_TRUE(fileExists(m.install.path("VASTAUS/TESTBBS.REP"))) << packed.out;
  ASSERT_TRUE(fileExists(m.install.path("VASTAUS/TESTBBS.SUM"))) << packed.out;
}

TEST(MailRun, FtpsSendsTheReplyPacketThenFetchesAndTheNextRunHasNoNewMail) {
  MailInstall m;
  const std::string served = packetBytes(testPacket(), m.root + "TESTBBS.QWK");
  packReplies(m);
  // Read before the run, because a confirmed upload empties VASTAUS and the copy is needed for
  // comparing with the host's file and the one in LAHETETYT.
  const std::string rep = readFile(m.install.path("VASTAUS/TESTBBS.REP"));
  TestHost host(m.root, hostMode("ftps"));
  ASSERT_TRUE(host.running()) << host.log();
  m.boards("# oma BBS\r\nTESTBBS " + host.url() + " aikaraja=5 pin=" + testCertificate().pin + "\r\n");

  ProcessResult r = m.run();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "TESTBBS: l\x84hetetty TESTBBS.REP (" + std::to_string(rep.size()) + " tavua)")) << r.out;
  EXPECT_TRUE(has(r.out, "TESTBBS: noudettu TESTBBS.QWK (" + std::to_string(served.size()) + " tavua)")) << r.out;
  EXPECT_LT(r.out.find("l\x84hetetty"), r.out.find("noudettu")) << r.out;  // send first
  EXPECT_TRUE(readFile(m.root + "TESTBBS.REP") == rep);
  EXPECT_TRUE(readFile(m.packets() + "TESTBBS.QWK") == served);
  EXPECT_EQ(entryNames(m.packets()), std::vector<std::string>{"TESTBBS.QWK"});
  const std::vector<std::string> sent = visibleNames(m.install.path("LAHETETYT/"));
  ASSERT_EQ(sent.size(), 1u);
  // rfind with start 0 can match only at the beginning, so this is a prefix test: the kept copy
  // has the packet's name plus a suffix that the test leaves open.
  EXPECT_EQ(sent[0].rfind("TESTBBS.REP.", 0), 0u);
  EXPECT_TRUE(readFile(m.install.path("LAHETETYT/") + sent[0]) == rep);
  EXPECT_TRUE(visibleNames(m.replies()).empty());
  EXPECT_TRUE(visibleNames(m.install.path("VASTAUS/")).empty());

  // The first run has used up both directions: the replies were sent and the host's packet was
  // fetched. Nothing to do in either direction is a success, status 0, not an error.
  ProcessResult again = m.run();
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_TRUE(has(again.out, "TESTBBS: ei l\x84hetett\x84v\x84\x84")) << again.out;
  EXPECT_TRUE(has(again.out, "TESTBBS: ei uutta postia")) << again.out;
}

TEST(MailRun, RepliesChangedAfterPackingStayAfterTheUpload) {
  MailInstall m;
  packReplies(m);
  // The store now differs from what the packet was made of. The packet itself is still sent, but
  // the store must not be cleared with it, or the added line would be lost without ever having
  // been sent.
  writeFile(m.replies() + "TESTBBS.0", "Hei kaikille\r\nlisays\r\n");
  TestHost host(m.root, hostMode("ftp"));
  ASSERT_TRUE(host.running()) << host.log();
  m.boards("TESTBBS " + host.url() + " tls=ei aikaraja=5\r\n");
  ProcessResult r = m.run();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "l\x84hetetty TESTBBS.REP")) << r.out;
  EXPECT_TRUE(has(r.out, "muutettu pakkaamisen j\x84lkeen")) << r.out;
  EXPECT_EQ(readFile(m.replies() + "TESTBBS.0"), "Hei kaikille\r\nlisays\r\n");
  EXPECT_EQ(readFile(m.replies() + "TESTBBS.KND"), ReplyIndex);
  // This host was given no packet to serve, so the fetch half ends as no new mail and the status
  // stays 0.
  EXPECT_TRUE(has(r.out, "ei uutta postia")) << r.out;
}

TEST(MailRun, PlainFtpIsRefusedUnlessTheLineSaysTlsEi) {
  MailInstall m;
  packetBytes(testPacket(), m.root + "TESTBBS.QWK");
  TestHost host(m.root, hostMode("ftp"));
  ASSERT_TRUE(host.running()) << host.log();
  // The host speaks plain FTP and the line lacks tls=ei, so the run has to stop with an error that
  // names AUTH TLS instead of going on unencrypted.
  m.boards("TESTBBS " + host.url() + " aikaraja=5\r\n");
  ProcessResult r = m.run();
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, "AUTH TLS")) << r.out;
  EXPECT_TRUE(entryNames(m.packets()).empty());
  EXPECT_TRUE(fileExists(m.root + "TESTBBS.QWK"));
}

TEST(MailRun, CertificatesAreCheckedAndAPinnedKeyIsTheCheckForASelfSignedOne) {
  MailInstall m;
  TestHost host(m.root, hostMode("ftps"));
  ASSERT_TRUE(host.running()) << host.log();
  // This pin has the right form, so the line passes the parser and the refusal must come from
  // comparing it with the key the host shows.
  const std::string wrongPin = "pin=sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
  struct Case {
    std::string options;
    std::string says;
  };
  for (const Case& c : {Case{"", "varmenne ei ole luotettu"}, Case{wrongPin, "ei vastaa valintaa pin="}}) {
    // The packet is written anew for each case, so the check that the host still has it speaks for
    // that case alone.
    packetBytes(testPacket(), m.root + "TESTBBS.QWK");
    m.boards("TESTBBS " + host.url() + " aikaraja=5 " + c.options + "\r\n");
    ProcessResult r = m.run();
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(has(r.out, c.says)) << r.out;
    EXPECT_TRUE(entryNames(m.packets()).empty());
    EXPECT_TRUE(fileExists(m.root + "TESTBBS.QWK"));  // never fetched over an unchecked connection
  }
  // The same host and certificate now pass: only the pin has changed, so the matching key is what
  // lets the connection through.
  m.boards("TESTBBS " + host.url() + " aikaraja=5 pin=" + testCertificate().pin + "\r\n");
  ProcessResult r = m.run();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(fileExists(m.packets() + "TESTBBS.QWK")) << r.out;
}

TEST(MailRun, ACutDownloadLeavesNoPacketAndTheNextRunFetchesItWhole) {
  MailInstall m;
  // The 100000 noise bytes do not compress, so the packet stays far larger than the 3000 bytes
  // after which the host cuts the transfer.
  const std::string served = packetBytes(bigPacket(100000), m.root + "TESTBBS.QWK");
  {
    TestHost host(m.root, hostMode("ftp", {"--cut-download", "3000"}));
    ASSERT_TRUE(host.running()) << host.log();
    m.boards("TESTBBS " + host.url() + " tls=ei aikaraja=5\r\n");
    ProcessResult r = m.run();
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(has(r.out, "TESTBBS: virhe: palvelin katkaisi siirron")) << r.out;
    EXPECT_TRUE(entryNames(m.packets()).empty());
  }
  TestHost host(m.root, hostMode("ftp"));
  // The address comes from the new host, so the board line has to be written again before the
  // second run.
  m.boards("TESTBBS " + host.url() + " tls=ei aikaraja=5\r\n");
  ProcessResult r = m.run();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(readFile(m.packets() + "TESTBBS.QWK") == served);
}

TEST(MailRun, ACutUploadKeepsTheReplyPacketAndTheStore) {
  for (const char* mode : {"ftp", "http"}) {
    // Each mode gets its own installation, so nothing left by the ftp round can make the http
    // round pass.
    MailInstall m;
    packReplies(m);
    // A reply packet of some size, so the cut comes in the middle.
    writeFile(m.install.path("VASTAUS/TESTBBS.REP"), std::string(200000, 'x'));
    TestHost host(m.root, hostMode(mode, {"--cut-upload", "1000"}));
    ASSERT_TRUE(host.running()) << host.log();
    m.boards("TESTBBS " + host.url() + (std::string(mode) == "ftp" ? " tls=ei" : "") + " aikaraja=5\r\n");
    // Taken just before the run, so the comparison afterwards covers the names and the contents of
    // the whole store.
    const Files replyBefore = visibleFiles(m.replies());
    ProcessResult r = m.run();
    EXPECT_EQ(r.status, 1) << mode << r.out;
    EXPECT_TRUE(has(r.out, "vastauspaketti j\x84\x84 l\x84hett\x84m\x84tt\x84")) << mode << r.out;
    EXPECT_TRUE(readFile(m.install.path("VASTAUS/TESTBBS.REP")) == std::string(200000, 'x'));
    EXPECT_TRUE(fileExists(m.install.path("VASTAUS/TESTBBS.SUM")));
    EXPECT_EQ(visibleFiles(m.replies()), replyBefore);
    // The folder for sent packets must not even appear, since nothing was confirmed as sent.
    EXPECT_FALSE(fileExists(m.install.path("LAHETETYT")));
  }
}

TEST(MailRun, AWrongPasswordIsALoginFailureAndTouchesNothing) {
  for (const char* mode : {"ftp", "http"}) {
    MailInstall m;
    packetBytes(testPacket(), m.root + "TESTBBS.QWK");
    packReplies(m);
    // Replaces the good password that the fixture wrote. The word must be one that the program's
    // own messages do not contain, because the output is searched for it below.
    m.netrc("vaara");
    TestHost host(m.root, hostMode(mode));
    ASSERT_TRUE(host.running()) << host.log();
    m.boards("TESTBBS " + host.url() + (std::string(mode) == "ftp" ? " tls=ei" : "") + " aikaraja=5\r\n");
    ProcessResult r = m.run();
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(has(r.out, "ei hyv\x84ksynyt tunnusta tai salasanaa")) << mode << r.out;
    EXPECT_FALSE(has(r.out, "vaara")) << r.out;  // the password is never shown
    EXPECT_TRUE(fileExists(m.install.path("VASTAUS/TESTBBS.REP")));
    EXPECT_TRUE(fileExists(m.replies() + "TESTBBS.KND"));
    EXPECT_TRUE(entryNames(m.packets()).empty());
  }
}

TEST(MailRun, AServerThatNeverAnswersTimesOut) {
  MailInstall m;
  // The port belongs to a listener that stays mute, so the only way out of the run is the limit of
  // 2 seconds on the board line.
  SilentPort silent;
  ASSERT_GT(silent.port(), 0);
  m.boards("TESTBBS ftp://kalle@127.0.0.1:" + std::to_string(silent.port()) + "/ aikaraja=2\r\n");
  const auto start = std::chrono::steady_clock::now();
  ProcessResult r = m.run();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, "TESTBBS: virhe: palvelin ei vastaa (aikaraja 2 s)")) << r.out;
  // The bound is loose on purpose of load: it tells a working time limit from a hang, while the
  // exact limit is checked through the message above.
  EXPECT_LT(seconds.count(), 30);
  EXPECT_TRUE(entryNames(m.packets()).empty());
}

TEST(MailRun, ATransferThatStallsTimesOutAndLeavesNoPacket) {
  MailInstall m;
  const std::string served = packetBytes(bigPacket(100000), m.root + "TESTBBS.QWK");
  // The host goes quiet after 3000 bytes without closing the connection, so no error arrives from
  // the network and the program itself has to notice the silence.
  TestHost host(m.root, hostMode("http", {"--stall-download", "3000"}));
  ASSERT_TRUE(host.running()) << host.log();
  m.boards("TESTBBS " + host.url() + " aikaraja=2\r\n");
  const auto start = std::chrono::steady_clock::now();
  ProcessResult r = m.run();
  // Two seconds after the last byte, not libcurl's average over a window
  // of several seconds that the bytes before the stall hold up.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, "TESTBBS: virhe: siirto pys\x84htyi")) << r.out;
  EXPECT_TRUE(has(r.out, "(aikaraja 2 s)")) << r.out;
  EXPECT_TRUE(entryNames(m.packets()).empty());
  // The host's copy must survive a stalled transfer, or the mail would be gone from both ends.
  EXPECT_TRUE(readFile(m.root + "TESTBBS.QWK") == served);
}

TEST(MailRun, AnHtmlPageIsNeverAPacketAndIsKeptForTheUser) {
  for (const char* mode : {"http", "ftp"}) {
    MailInstall m;
    // The page arrives in two ways: over HTTP the host's --html switch makes it answer with one,
    // over FTP the served packet file itself holds HTML. The contents must therefore be judged,
    // not the name or the success of the transfer.
    if (std::string(mode) == "http") packetBytes(testPacket(), m.root + "TESTBBS.QWK");
    else writeFile(m.root + "TESTBBS.QWK", "<html><body>Palvelu on suljettu</body></html>\n");
    TestHost host(m.root, std::string(mode) == "http" ? hostMode(mode, {"--html"}) : hostMode(mode));
    ASSERT_TRUE(host.running()) << host.log();
    m.boards("TESTBBS " + host.url() + (std::string(mode) == "ftp" ? " tls=ei" : "") + " aikaraja=5\r\n");
    ProcessResult r = m.run();
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(has(r.out, "ei QWK-pakettia")) << mode << r.out;
    EXPECT_TRUE(has(r.out, "TESTBBS.virhe")) << r.out;
    // The page is the only entry left, under a name that does not end in .QWK.
    EXPECT_EQ(entryNames(m.packets()), std::vector<std::string>{"TESTBBS.virhe"});
    EXPECT_TRUE(has(readFile(m.packets() + "TESTBBS.virhe"), "<html>"));
    // kvlavaa must pass over the kept page: it ends with status 0 and creates no TESTBBS.INF.
    // Nothing else in this test writes that file, so its absence shows that nothing was imported.
    ProcessResult imported = m.install.run("kvlavaa");
    EXPECT_EQ(imported.status, 0) << imported.out;
    EXPECT_FALSE(fileExists(m.install.path("DATA/TESTBBS.INF")));
  }
}

TEST(MailRun, HttpsFetchesAndPutsWithAPinAndA404IsNoNewMail) {
  MailInstall m;
  const std::string served = packetBytes(testPacket(), m.root + "TESTBBS.QWK");
  packReplies(m);
  const std::string rep = readFile(m.install.path("VASTAUS/TESTBBS.REP"));
  TestHost host(m.root, hostMode("https"));
  ASSERT_TRUE(host.running()) << host.log();
  m.boards("TESTBBS " + host.url() + " aikaraja=5 pin=" + testCertificate().pin + "\r\n");
  ProcessResult r = m.run();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(readFile(m.root + "TESTBBS.REP") == rep);
  EXPECT_TRUE(readFile(m.packets() + "TESTBBS.QWK") == served);
  EXPECT_TRUE(visibleNames(m.replies()).empty());
  // The packet was taken by the first run, so the host has none to give; over HTTP that is a 404,
  // which must count as no new mail with status 0.
  ProcessResult again = m.run();
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_TRUE(has(again.out, "TESTBBS: ei uutta postia")) << again.out;
}

TEST(MailRun, AFullDiskLeavesNoPartialPacketAndTheBoardKeepsIt) {
  MailInstall m;
  // Big enough that the host cannot hand it all to the socket at once, so
  // it sees the transfer cut and keeps the packet, as a board does.
  const std::string served = packetBytes(bigPacket(16 << 20), m.root + "TESTBBS.QWK");
  TestHost host(m.root, hostMode("ftp"));
  ASSERT_TRUE(host.running()) << host.log();
  m.boards("TESTBBS " + host.url() + " tls=ei aikaraja=5\r\n");
  // The file-size limit stands for a full packet directory: writes past it fail.
  ProcessResult r = runProcess({"/bin/sh", "-c", "ulimit -f 64; exec \"$0\"", m.install.path("kvlsiirto")}, {}, "/",
                               m.env());
  // In the command above, sh -c takes the first argument after the script as $0, so the program's
  // path needs no quoting, and exec keeps the limit and passes on the program's own status. A
  // write past the limit also raises SIGXFSZ, which by default ends the process, so status 1 with
  // a message requires that the signal does not kill kvlsiirto.
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, "levy on t\x84ynn\x84")) << r.out;
  EXPECT_TRUE(entryNames(m.packets()).empty());
  EXPECT_TRUE(readFile(m.root + "TESTBBS.QWK") == served);  // not moved on: the board still has it
}

TEST(MailRun, KilledDuringADownloadLeavesNothingKvlavaaTakesAndTheNextRunFetches) {
  MailInstall m;
  const std::string served = packetBytes(bigPacket(400000), m.root + "TESTBBS.QWK");
  {
    TestHost host(m.root, hostMode("ftp", {"--slow"}));
    ASSERT_TRUE(host.running()) << host.log();
    m.boards("TESTBBS " + host.url() + " tls=ei aikaraja=5\r\n");
    Background run({m.install.path("kvlsiirto")}, "/", m.env(), m.install.path("out.txt"));
    // The download grows under a hidden name with its own ending and gets the name TESTBBS.QWK
    // only when whole; that is why a kill in the middle cannot leave half a packet under the real
    // name.
    const std::string partial = m.packets() + ".TESTBBS.QWK.osa";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls every 20 ms for at most 20 seconds until the partial file has bytes, so that the
    // signal is sure to land during the transfer and not before it. The check after the loop tells
    // a timeout from success.
    while (std::chrono::steady_clock::now() < end && fileSize(partial) <= 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GT(fileSize(partial), 0) << readFile(m.install.path("out.txt"));
    ::kill(run.pid(), SIGKILL);
    // A death by signal is reported as a shell does it, 128 plus the signal's number: 128 + 9 =
    // 137.
    EXPECT_EQ(run.wait(10), 128 + SIGKILL);
  }
  // SIGKILL cannot be caught, so the program has no chance to clean up and the hidden partial file
  // may remain; only visible names are required to be absent.
  EXPECT_TRUE(visibleNames(m.packets()).empty());
  ProcessResult imported = m.install.run("kvlavaa");
  EXPECT_EQ(imported.status, 0) << imported.out;
  EXPECT_FALSE(fileExists(m.install.path("DATA/TESTBBS.INF"))) << imported.out;

  TestHost host(m.root, hostMode("ftp"));
  m.boards("TESTBBS " + host.url() + " tls=ei aikaraja=5\r\n");
  ProcessResult r = m.run();
  EXPECT_EQ(r.status, 0) << r.out;
  // The next run must end with the whole packet as the only entry, whatever the killed run left
  // behind.
  EXPECT_EQ(entryNames(m.packets()), std::vector<std::string>{"TESTBBS.QWK"});
  EXPECT_TRUE(readFile(m.packets() + "TESTBBS.QWK") == served);
}

TEST(MailRun, SigtermDuringATransferEndsCleanly) {
  MailInstall m;
  packetBytes(bigPacket(400000), m.root + "TESTBBS.QWK");
  TestHost host(m.root, hostMode("ftp", {"--slow"}));
  ASSERT_TRUE(host.running()) << host.log();
  m.boards("TESTBBS " + host.url() + " tls=ei aikaraja=5\r\n");
  Background run({m.install.path("kvlsiirto")}, "/", m.env(), m.install.path("out.txt"));
  const std::string partial = m.packets() + ".TESTBBS.QWK.osa";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end && fileSize(partial) <= 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_GT(fileSize(partial), 0);
  ::kill(run.pid(), SIGTERM);
  // SIGTERM can be caught, unlike SIGKILL above. The status is 128 + 15 = 143, and the program
  // must also have removed its partial file and told the user of the interruption.
  EXPECT_EQ(run.wait(10), 128 + SIGTERM) << readFile(m.install.path("out.txt"));
  EXPECT_TRUE(entryNames(m.packets()).empty());
  EXPECT_TRUE(has(readFile(m.install.path("out.txt")), "keskeytettiin")) << readFile(m.install.path("out.txt"));
}

TEST(MailRun, APacketWaitingIsNeverOverwrittenAndKvlavaaTakesBothInOrder) {
  MailInstall m;
  // packetBytes writes the packet to the given path before reading it back, so the older one goes
  // through old.zip to stay out of the name the host serves.
  const std::string older = packetBytes(testPacket(2, "Vanha"), m.root + "old.zip");
  writeFile(m.packets() + "TESTBBS.QWK", older);
  const std::string served = packetBytes(testPacket(3, "Uusi"), m.root + "TESTBBS.QWK");
  TestHost host(m.root, hostMode("ftp"));
  ASSERT_TRUE(host.running()) << host.log();
  m.boards("TESTBBS " + host.url() + " tls=ei aikaraja=5\r\n");
  ProcessResult r = m.run();
  EXPECT_EQ(r.status, 0) << r.out;
  // TESTBBS.QWK is taken by the waiting packet, so the new one gets the next free name,
  // TESTBBS.QW0.
  EXPECT_TRUE(has(r.out, "noudettu TESTBBS.QW0")) << r.out;
  EXPECT_TRUE(readFile(m.packets() + "TESTBBS.QWK") == older);
  EXPECT_TRUE(readFile(m.packets() + "TESTBBS.QW0") == served);

  ProcessResult imported = m.install.run("kvlavaa");
  EXPECT_EQ(imported.status, 0) << imported.out;
  const std::size_t first = imported.out.find("TESTBBS.QWK");
  const std::size_t second = imported.out.find("TESTBBS.QW0");
  ASSERT_NE(first, std::string::npos) << imported.out;
  ASSERT_NE(second, std::string::npos) << imported.out;
  // The packet fetched first must be imported first. Sorting by name would turn them round, since
  // '0' comes before 'K' and QW0 would precede QWK.
  EXPECT_LT(first, second);
  EXPECT_TRUE(entryNames(m.packets()).empty()) << imported.out;  // both imported and deleted
}

TEST(MailRun, AllElevenNamesTakenMeansTheBoardIsNotFetched) {
  MailInstall m;
  writeFile(m.packets() + "TESTBBS.QWK", "x");
  // QWK and QW0 to QW9 make 1 + 10 = 11 names. With all of them taken there is no free name left,
  // so the board must be refused before its packet is lost from the host.
  for (int i = 0; i < 10; ++i) writeFile(m.packets() + "TESTBBS.QW" + std::to_string(i), "x");
  packetBytes(testPacket(), m.root + "TESTBBS.QWK");
  TestHost host(m.root, hostMode("ftp"));
  m.boards("TESTBBS " + host.url() + " tls=ei aikaraja=5\r\n");
  ProcessResult r = m.run();
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, "odottaa jo 11 pakettia")) << r.out;
  EXPECT_TRUE(fileExists(m.root + "TESTBBS.QWK"));
}

TEST(MailRun, TwoBoardsAtOnceOneFailingTheOtherFetched) {
  MailInstall m;
  const std::string served = packetBytes(testPacket(), m.root + "TESTBBS.QWK");
  TestHost host(m.root, hostMode("ftp"));
  ASSERT_TRUE(host.running()) << host.log();
  // Three fates in one file: a port nobody listens on, a working host, and a third line that the
  // parser rejects for the password in its address.
  m.boards("MUUBBS ftp://kalle@127.0.0.1:" + std::to_string(closedPort()) + "/ tls=ei aikaraja=5\r\n" +
           "TESTBBS " + host.url() + " tls=ei aikaraja=5\r\n"
           "HUONO ftp://kalle:salasana@h/\r\n");
  ProcessResult r = m.run();
  // One failure is enough for status 1, yet the working board's packet must still arrive.
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, "YHTEYDET.TXT rivi 3: salasanaa ei kirjoiteta")) << r.out;
  EXPECT_TRUE(has(r.out, "MUUBBS: virhe: yhteys estetty")) << r.out;
  EXPECT_TRUE(has(r.out, "TESTBBS: noudettu TESTBBS.QWK")) << r.out;
  EXPECT_TRUE(readFile(m.packets() + "TESTBBS.QWK") == served);

  // Only the boards named; one not in the file is bad usage.
  ProcessResult named = m.run({"testbbs"});
  // The name is given in lower case and still finds TESTBBS. Status 0 also shows that neither the
  // unreachable board nor the bad third line counts against a run that names another board.
  EXPECT_EQ(named.status, 0) << named.out;
  EXPECT_FALSE(has(named.out, "MUUBBS")) << named.out;
  ProcessResult unknown = m.run({"EIOLE"});
  // Status 2 is kept for wrong usage, here a board name that the file does not have; a failed
  // transfer gives 1.
  EXPECT_EQ(unknown.status, 2) << unknown.out;
  EXPECT_TRUE(has(unknown.out, "BBS:\x84\x84 EIOLE ei ole tiedostossa YHTEYDET.TXT")) << unknown.out;
}

TEST(MailRun, UsageVersionAndAMissingBoardsFile) {
  MailInstall m;
  ProcessResult help = m.run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(has(help.out, "K\x84ytt\x94: kvlsiirto [BBS ...]")) << help.out;
  ProcessResult version = m.run({"--version"});
  EXPECT_EQ(version.status, 0);
  // Compared whole, so the version text must come without a newline at its end; the argument # has
  // to give exactly the same.
  EXPECT_EQ(version.out, "KVLSIIRTO H#1 2026");
  EXPECT_EQ(m.run({"#"}).out, "KVLSIIRTO H#1 2026");
  ProcessResult bad = m.run({"-x"});
  EXPECT_EQ(bad.status, 2);
  // The fixture writes the settings and the password file but no YHTEYDET.TXT, so a plain run
  // meets its absence. That gives status 1, a failure, and not the 2 of bad usage.
  ProcessResult missing = m.run();
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(has(missing.out, "Tiedostoa YHTEYDET.TXT ei ole")) << missing.out;
}

}  // namespace
}  // namespace kvl::test
