// One message's road through the real programs: a QWK packet imported by
// kvlavaa, answered in kvlluku on a curses terminal in a detached tmux
// session (F5 reply and Ins new message, both through the external
// editor), packed by kvlvast and read back from the .REP; then kvlclean
// compacts the base and the messages left read as before. Every wait has
// a limit and the tmux server is always killed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "archiver/zip_archive.h"
#include "tests/support/rep_packet.h"
#include "common/message_entry.h"
#include "common/message_text.h"
#include "platform/dir_search.h"
#include "platform/file_io.h"
#include "platform/text_reader.h"
#include "tests/support/board.h"
#include "tests/support/qwk_packet.h"
#include "tests/support/temp_install.h"
#include "tests/support/tmux_session.h"

namespace kvl::test {
namespace {

const std::string E3 = "\xe3";
const std::string Tagline = "\xe3\xe3 \xfe KUVELO 0.10b \xfe\xe3";

// Every file of a directory with its bytes.
std::vector<std::pair<std::string, std::string>> snapshot(const std::string& dir) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& name : findFiles(dir, "*.*")) out.emplace_back(name, readFile(dir + name));
  return out;
}

// The text blocks of a reply as the packet must hold them: each line and
// 0xE3, the tagline, blanks to the end of the last 128-byte block.
std::string textBlocks(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + E3;
  text += Tagline;
  text.resize((text.size() / 128 + 1) * 128, ' ');
  return text;
}

struct ExpectedHeader {
  char status;
  int area;
  std::string to, from, subject, reference;
  std::size_t textBytes;
  int number;
};

std::string headerBlock(const ExpectedHeader& h, const std::string& dateTime) {
  std::string b;
  b += h.status;
  b += padded(std::to_string(h.area), 7);
  b += dateTime;  // MM-DD-YYHH:MM
  b += padded(h.to, 25);
  b += padded(h.from, 25);
  b += padded(h.subject, 25);
  b += std::string(12, ' ');
  b += padded(h.reference, 8);
  b += padded(std::to_string(h.textBytes / 128 + 1), 6);
  b += '\xe1';
  b += static_cast<char>(h.area & 0xff);
  b += static_cast<char>(h.area >> 8);
  b += static_cast<char>(h.number & 0xff);
  b += static_cast<char>(h.number >> 8);
  b += ' ';
  return b;
}

std::string clockText(std::time_t when) {
  std::tm t{};
  ::localtime_r(&when, &t);
  char buf[32];
  std::strftime(buf, sizeof buf, "%m-%d-%y%H:%M", &t);
  return buf;
}

QwkMessage message(int conference, const std::string& number, const std::string& from,
                   const std::string& subject, std::vector<std::string> lines) {
  QwkMessage m;
  m.conference = conference;
  m.number = number;
  m.from = from;
  m.subject = subject;
  m.lines = std::move(lines);
  return m;
}

TEST(RoundTrip, ReplyAndNewMessageFromTheReaderArriveInTheReplyPacketAndCompactionKeepsTheRest) {
  TempInstall install({"kvlavaa", "PKUNZIP", "kvlluku", "kvlvast", "PKZIP", "kvlclean"});
  auto ini = install.defaultIniLines();
  ini[5] = "sh " + install.path("editor.sh");
  install.writeIni(ini);
  // The user's editor adds the same four lines to whatever file it is given:
  // one of 100 characters, one with CP437 letters.
  const std::string longLine = std::string(50, '1') + std::string(50, '2');
  writeFile(install.path("editor.sh"), "printf 'Omat terveiset\\r\\n%s\\r\\nHyv\\204\\204 jatkoa\\r\\nTerveisin Kalle\\r\\n' '" +
                                           longLine + "' >> \"$1\"\n");
  const std::vector<std::string> edited = {"Omat terveiset", longLine.substr(0, 79), longLine.substr(79),
                                           "Hyv\x84\x84 jatkoa", "Terveisin Kalle"};

  // 1. The packet: a private message to the user first in area 5.
  QwkPacket packet;
  packet.conferences = {{0, "Yleinen"}, {5, "Viides"}, {9, "Yhdeks\x84s"}};
  QwkMessage first = message(5, "1234", "Matti Meik\x84l\x84inen", "Kokous",
                             {"Kokous on torstaina.", "", "Tervetuloa!"});
  first.status = '*';
  first.to = "KALLE KOEKANIN";
  first.personal = true;
  packet.messages = {first,
                     message(5, "1235", "Sysop Sampo", "Tiedote", {"Huolto lauantaina."}),
                     message(9, "1236", "Liisa Lukija", "Muuta", {"Yhdeks\x84nnen alueen viesti", "toinen rivi"})};
  ASSERT_TRUE(writeQwkZip(install.path("PAKETIT/TESTBBS.QWK"), packet.files()));

  // 2. The import.
  ProcessResult imported = install.run("kvlavaa");
  ASSERT_EQ(imported.status, 0) << imported.out;
  ASSERT_EQ(readIndex(install.path("DATA/TESTBBS.IND")).size(), 3u);

  // 3. The reader: F5 on the first message, Ins for a new one, then the
  // packet update removing the read message.
  {
    TmuxSession tmux(install.path("tmux.sock"));
    tmux.run({"new-session", "-d", "-x", "80", "-y", "25", "-s", "t",
              install.path("kvlluku") + "; echo EXIT=$?; sleep 60"});
    ASSERT_TRUE(tmux.waitFor("Testi-BBS")) << tmux.pane();
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.waitFor("Kokous on torstaina.")) << tmux.pane();

    tmux.keys({"F5"});
    ASSERT_TRUE(tmux.waitFor("Vastaus # 0")) << tmux.pane();
    EXPECT_TRUE(tmux.has("(F5) YKSITYINEN")) << tmux.pane();
    tmux.keys({"F11"});
    ASSERT_TRUE(tmux.waitFor("Terveisin Kalle")) << tmux.pane();
    tmux.keys({"F10"});
    ASSERT_TRUE(tmux.waitGone("Vastaus # 0")) << tmux.pane();
    ASSERT_TRUE(tmux.waitFor("Kokous on torstaina.")) << tmux.pane();

    tmux.keys({"IC"});
    ASSERT_TRUE(tmux.waitFor("Vastaus # 1")) << tmux.pane();
    EXPECT_TRUE(tmux.has("Paina F11 kirjoittaaksesi viestin")) << tmux.pane();
    EXPECT_TRUE(tmux.has("(F5) JULKINEN")) << tmux.pane();
    tmux.keys({"F3"});
    tmux.text("Kysymys");
    ASSERT_TRUE(tmux.waitFor("Kysymys")) << tmux.pane();
    tmux.keys({"F11"});
    ASSERT_TRUE(tmux.waitFor("Terveisin Kalle")) << tmux.pane();
    tmux.keys({"F10"});
    ASSERT_TRUE(tmux.waitGone("Vastaus # 1")) << tmux.pane();
    ASSERT_TRUE(tmux.waitFor("Kokous on torstaina.")) << tmux.pane();

    tmux.escape();
    ASSERT_TRUE(tmux.waitFor("Viestipaketin")) << tmux.pane();
    tmux.keys({"Down", "Enter"});  // "kaikki luetut"
    ASSERT_TRUE(tmux.waitGone("Viestipaketin")) << tmux.pane();
    ASSERT_TRUE(tmux.waitFor("Testi-BBS")) << tmux.pane();
    tmux.escape();
    ASSERT_TRUE(tmux.waitFor("EXIT=0")) << tmux.pane();
  }

  // The store: the reply to the message's sender with its subject and
  // number, private as the message was; the new message to ALL.
  const std::string from25 = padded("Matti Meik\x84l\x84inen", 25);
  EXPECT_EQ(readFile(install.path("REPLY/TESTBBS.KND")),
            "2\r\n0 3 5 0 " + E3 + from25 + E3 + padded("Kokous", 25) + E3 + "1234    \r\n" +
                "1 1 5 0 " + E3 + "ALL" + E3 + "Kysymys" + E3 + "        \r\n");
  std::vector<std::string> replyLines = {">Kokous on torstaina.", "", ">Tervetuloa!", "Omat terveiset", longLine,
                                         "Hyv\x84\x84 jatkoa", "Terveisin Kalle"};
  EXPECT_EQ(readFile(install.path("REPLY/TESTBBS.0")), crlfLines(replyLines));
  EXPECT_EQ(readFile(install.path("REPLY/TESTBBS.1")), crlfLines({replyLines.begin() + 3, replyLines.end()}));

  // 4. The packer, between two clock readings.
  const auto replyBefore = snapshot(install.path("REPLY/"));
  const auto dataBefore = snapshot(install.path("DATA/"));
  const std::time_t startTime = std::time(nullptr);
  ProcessResult packed = install.run("kvlvast");
  const std::time_t endTime = std::time(nullptr);
  ASSERT_EQ(packed.status, 0) << packed.out;
  EXPECT_NE(packed.out.find(" Valmistellaan vastauspaketit l\x84hetett\x84viksi:\r\n\r\n Testi-BBS  ..\r\n"),
            std::string::npos)
      << packed.out;
  EXPECT_EQ(packed.out.find("Virhe"), std::string::npos) << packed.out;
  EXPECT_EQ(snapshot(install.path("REPLY/")), replyBefore);
  EXPECT_EQ(snapshot(install.path("DATA/")), dataBefore);
  EXPECT_NE(::access(install.path("TMP/KUVELO$").c_str(), F_OK), 0);  // the work directory is gone

  std::vector<ZipMember> members;
  ASSERT_TRUE(readZip(install.path("VASTAUS/TESTBBS.REP"), members));
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].name, "TESTBBS.MSG");
  const std::string& msg = members[0].bytes;
  ASSERT_EQ(msg.size() % 128, 0u);
  ASSERT_GE(msg.size(), 128u);
  EXPECT_EQ(msg.substr(0, 128), padded("TESTBBS", 128));

  const std::string replyText = textBlocks({">Kokous on torstaina.", "", ">Tervetuloa!", edited[0], edited[1],
                                            edited[2], edited[3], edited[4]});
  const std::string newText = textBlocks(edited);
  const std::vector<std::pair<ExpectedHeader, std::string>> expected = {
      {{'*', 5, "MATTI MEIK\x84L\x84INEN", "KALLE KOEKANIN", "Kokous", "1234    ", replyText.size(), 1}, replyText},
      {{' ', 5, "ALL", "KALLE KOEKANIN", "Kysymys", "        ", newText.size(), 2}, newText},
  };
  std::size_t pos = 128;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_LE(pos + 128, msg.size()) << i;
    const std::string header = msg.substr(pos, 128);
    const std::string dateTime = header.substr(8, 13);
    EXPECT_TRUE(dateTime == clockText(startTime) || dateTime == clockText(endTime)) << dateTime;
    EXPECT_EQ(header, headerBlock(expected[i].first, dateTime)) << i;
    const long count = std::atol(header.substr(116, 6).c_str());
    ASSERT_GE(count, 2) << i;
    EXPECT_EQ(msg.substr(pos + 128, static_cast<std::size_t>(count - 1) * 128), expected[i].second) << i;
    pos += static_cast<std::size_t>(count) * 128;
  }
  EXPECT_EQ(pos, msg.size());

  // 5. The packet update left the two unread messages; kvlclean drops the
  // text of the removed one and the reader reads the rest as before.
  const std::string msgPath = install.path("DATA/TESTBBS.MSG");
  const std::string indPath = install.path("DATA/TESTBBS.IND");
  const auto kept = readIndex(indPath);
  ASSERT_EQ(kept.size(), 2u);
  std::vector<TextBlock> before;
  EXPECT_EQ(viewerBlocks(msgPath, kept, before), "");
  EXPECT_EQ(before[0].body, std::vector<std::string>({"Huolto lauantaina."}));
  EXPECT_EQ(before[1].body, std::vector<std::string>({"Yhdeks\x84nnen alueen viesti", "toinen rivi"}));
  const long oldSize = fileSize(msgPath);

  ProcessResult cleaned = install.run("kvlclean");
  EXPECT_EQ(cleaned.status, 0) << cleaned.out;
  EXPECT_EQ(cleaned.out.find("Virhe"), std::string::npos) << cleaned.out;
  const auto after = readIndex(indPath);
  std::vector<TextBlock> blocks;
  EXPECT_EQ(viewerBlocks(msgPath, after, blocks), "");
  EXPECT_EQ(compactionChanged(kept, before, after, blocks), "");
  EXPECT_LT(fileSize(msgPath), oldSize);
}

// Today's boards number their conferences from 1000 on and send subjects
// longer than the header's 25 characters. Every message of such a packet
// is shown and answerable, and a reply in 2001 goes out in 2001 with the
// full subject as its first text line.
TEST(RoundTrip, ConferencesPast999AreReadAnsweredAndPackedWithTheirNumbers) {
  TempInstall install({"kvlavaa", "PKUNZIP", "kvlluku", "kvlvast", "PKZIP"});
  install.writeIni();
  const std::string fullSubject =
      "Verkon uusi jakelu alkaa ensi kuussa ja koskee kaikkia alueita " + std::string(30, 'x');
  QwkPacket packet;
  packet.conferences = {{0, "Yleinen"}, {1001, "Sahkoposti"}, {2001, "Verkko A"}, {2002, "Verkko B"}};
  // The full subject comes in HEADERS.DAT; the importer stores it as a
  // line at the top of the body, before the kludge lines the board sent.
  packet.messages = {
      message(0, "11", "Sysop Sampo", "Nolla", {"Viesti alueella 0"}),
      message(1001, "12", "Posti", "Tuhat", {"Viesti alueella 1001"}),
      message(2001, "13", "Liisa Lukija", fullSubject.substr(0, 25), {"@MSGID: 1:2/3 abc", "Viesti alueella 2001"}),
      message(2002, "14", "Ville Viimeinen", "Viimeinen", {"Viesti alueella 2002"}),
  };
  packet.messages[2].fullSubject = fullSubject;
  ASSERT_TRUE(writeQwkZip(install.path("PAKETIT/TESTBBS.QWK"), packet.files()));
  ProcessResult imported = install.run("kvlavaa");
  ASSERT_EQ(imported.status, 0) << imported.out;
  const auto entries = readIndex(install.path("DATA/TESTBBS.IND"));
  ASSERT_EQ(entries.size(), 4u) << imported.out;

  {
    TmuxSession tmux(install.path("tmux.sock"));
    tmux.run({"new-session", "-d", "-x", "80", "-y", "25", "-s", "t",
              install.path("kvlluku") + "; echo EXIT=$?; sleep 60"});
    ASSERT_TRUE(tmux.waitFor("Testi-BBS")) << tmux.pane();
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.waitFor("Viesti alueella 0")) << tmux.pane();
    tmux.keys({"+"});
    ASSERT_TRUE(tmux.waitFor("Viesti alueella 1001")) << tmux.pane();
    EXPECT_TRUE(tmux.has("Sahkoposti")) << tmux.pane();
    tmux.keys({"+"});
    ASSERT_TRUE(tmux.waitFor("Viesti alueella 2001")) << tmux.pane();
    // The full subject on its own row, the kludge line hidden until k.
    // It is broken after its last blank before column 80.
    const std::size_t x = fullSubject.find('x');
    EXPECT_EQ(tmux.line(7), "Aihe: " + fullSubject.substr(0, x - 1)) << tmux.pane();
    EXPECT_EQ(tmux.line(8), std::string(30, 'x')) << tmux.pane();
    EXPECT_FALSE(tmux.has("@MSGID")) << tmux.pane();
    tmux.keys({"k"});
    ASSERT_TRUE(tmux.waitFor("@MSGID: 1:2/3 abc")) << tmux.pane();
    tmux.keys({"k"});
    ASSERT_TRUE(tmux.waitGone("@MSGID")) << tmux.pane();
    tmux.keys({"+"});
    ASSERT_TRUE(tmux.waitFor("Viesti alueella 2002")) << tmux.pane();

    // F4: every area, the numbers six columns wide; Up and Enter to 2001.
    tmux.keys({"F4"});
    ASSERT_TRUE(tmux.waitFor(" 2002  Verkko B")) << tmux.pane();
    EXPECT_TRUE(tmux.has(" 1001  Sahkoposti")) << tmux.pane();
    EXPECT_TRUE(tmux.has(" 0     Yleinen")) << tmux.pane();
    tmux.keys({"Down", "Down", "Enter"});
    ASSERT_TRUE(tmux.waitGone(" 2002  Verkko B")) << tmux.pane();
    ASSERT_TRUE(tmux.waitFor("Viesti alueella 2001")) << tmux.pane();

    tmux.keys({"F5"});
    ASSERT_TRUE(tmux.waitFor("Vastaus # 0")) << tmux.pane();
    EXPECT_TRUE(tmux.has("2001 Verkko A")) << tmux.pane();
    // The reply's text as the editor would open it.
    EXPECT_TRUE(tmux.has("Subject: " + fullSubject.substr(0, 40))) << tmux.pane();
    tmux.keys({"F10"});
    ASSERT_TRUE(tmux.waitGone("Vastaus # 0")) << tmux.pane();
    tmux.escape();
    ASSERT_TRUE(tmux.waitFor("Viestipaketin")) << tmux.pane();
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.waitGone("Viestipaketin")) << tmux.pane();
    ASSERT_TRUE(tmux.waitFor("Testi-BBS")) << tmux.pane();
    tmux.escape();
    ASSERT_TRUE(tmux.waitFor("EXIT=0")) << tmux.pane();
  }

  ProcessResult packed = install.run("kvlvast");
  ASSERT_EQ(packed.status, 0) << packed.out;
  // The host reads the full subject from HEADERS.DAT, as far as the reply's
  // QWKE line holds it.
  const RepPacket rep = readRepPacket(install.path("VASTAUS/TESTBBS.REP"), "TESTBBS");
  EXPECT_TRUE(rep.file.problems.empty()) << problemText(rep.file);
  ASSERT_EQ(rep.file.replies.size(), 1u);
  const std::string subjectLine = "Subject: " + fullSubject.substr(0, 70);
  EXPECT_EQ(rep.headersDat, "[80]\r\nUtf8 = false\r\n" + subjectLine + "\r\n\r\n");
  EXPECT_EQ(rep.file.replies[0].subject(), fullSubject.substr(0, 70));
  std::vector<ZipMember> members;
  ASSERT_TRUE(readZip(install.path("VASTAUS/TESTBBS.REP"), members));
  std::string msg;
  for (const ZipMember& m : members)
    if (m.name == "TESTBBS.MSG") msg = m.bytes;
  ASSERT_EQ(msg.size(), 128u * 3);
  const std::string header = msg.substr(128, 128);
  EXPECT_EQ(header.substr(1, 7), "2001   ");
  EXPECT_EQ(header.substr(21, 25), padded("LIISA LUKIJA", 25));
  EXPECT_EQ(header.substr(71, 25), fullSubject.substr(0, 25));
  EXPECT_EQ(static_cast<unsigned char>(header[123]) | static_cast<unsigned char>(header[124]) << 8, 2001);
  EXPECT_EQ(msg.substr(256), textBlocks({subjectLine, ">Viesti alueella 2001"}));
}

}  // namespace
}  // namespace kvl::test
