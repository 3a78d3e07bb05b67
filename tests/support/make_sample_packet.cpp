// Writes the demo's sample packet: a Finnish board with a few areas and
// about sixty messages, personal and private ones, quoted replies, one
// long text and a log of 2000 lines laid out with tabs, all in code page
// 437; and areas as today's boards send them: numbered past 999, full
// headers in HEADERS.DAT and QWKE lines, a UTF-8 message, kludge lines and
// lines longer than the screen.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tests/support/qwk_packet.h"

using kvl::utf8ToCp437;
using kvl::test::QwkMessage;
using kvl::test::QwkPacket;

namespace {

// Plain ASCII, so the same bytes serve as UTF-8 and as code page 437: it can be compared before
// conversion and stored in a packet without it.
const char* const User = "KALLE KOEKANIN";

// The literals here are UTF-8 while a classic packet holds code page 437, so body lines pass
// through this once. Lines that are already converted must be added after it, as addTodaysBoard
// does.
std::vector<std::string> cp(const std::vector<std::string>& utf8) {
  std::vector<std::string> out;
  for (const auto& l : utf8) out.push_back(utf8ToCp437(l));
  return out;
}

// Takes UTF-8 texts and fills a message in code page 437. Everything not passed in keeps its
// QwkMessage default: a blank status, an empty number (so messagesDat gives a running one), the
// 0xE3 line end and a place in the area's index.
QwkMessage message(int area, const std::string& from, const std::string& to, const std::string& subject,
                   const std::string& date, const std::string& time, const std::vector<std::string>& lines) {
  QwkMessage m;
  m.conference = area;
  m.from = utf8ToCp437(from);
  m.to = utf8ToCp437(to);
  m.subject = utf8ToCp437(subject);
  m.date = date;
  m.time = time;
  m.lines = cp(lines);
  // Compared with the unconverted addressee and exactly, case included. A message to User thus
  // lands in PERSONAL.NDX without the caller asking, while one to KAIKKI does not.
  m.personal = to == User;
  return m;
}

// The quoted form of a text, as a reply starts it.
std::vector<std::string> quoted(const std::string& initials, const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  // Empty lines are dropped rather than quoted, so a quotation is shorter than its source. With
  // the initials PP, "Moi kaikki!" becomes " PP> Moi kaikki!".
  for (const auto& l : lines)
    if (!l.empty()) out.push_back(" " + initials + "> " + l);
  return out;
}

// The first list is taken by value and extended as a copy, so a caller's list stays as it was and
// calls can be nested.
std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void addThreads(QwkPacket& p) {
  // Kept in a variable because the reply below quotes the same lines; changing the question
  // changes its quotation too.
  const std::vector<std::string> question = {
      "Moi kaikki!", "",
      "Onko kenelläkään kokemusta uudesta 33600-modeemista? Omani katkaisee",
      "yhteyden aina puolen tunnin jälkeen, vaikka linja on hyvä.", "",
      "Terveisin Pekka"};
  p.messages.push_back(message(0, "Pekka Pöllö", "KAIKKI", "Modeemi katkoo", "03-14-97", "18:22", question));
  p.messages.push_back(message(0, "Sampo Sysop", "Pekka Pöllö", "Re: Modeemi katkoo", "03-14-97", "20:05",
                               join(join({"Hei Pekka!", ""}, quoted("PP", question)),
                                    {"", "Kokeile alustusjonoa AT&F&C1&D2 ja katso, että", "puhelinlinjan "
                                     "odotuskoputus on pois päältä.", "", "Sampo"})));
  p.messages.push_back(message(0, "Pekka Pöllö", "Sampo Sysop", "Re: Modeemi katkoo", "03-15-97", "09:41",
                               {"Kiitos, nyt toimii! Odotuskoputus se oli.", "", "Pekka"}));
  const std::vector<std::string> meeting = {
      "Tervehdys " + std::string(User) + "!", "",
      "Tuletko lauantaina kerhon miittiin? Paikkana on taas",
      "Kahvila Kööpenhamina, kello 14.00. Ota levykkeet mukaan."};
  p.messages.push_back(message(0, "Liisa Lähettäjä", User, "Miitti lauantaina", "03-15-97", "12:00", meeting));
  p.messages.push_back(message(0, User, "Liisa Lähettäjä", "Re: Miitti lauantaina", "03-16-97", "08:15",
                               join(quoted("LL", meeting), {"", "Tulen, jos ehdin töistä ajoissa."})));
  QwkMessage secret = message(0, "Sampo Sysop", User, "Tunnuksesi", "03-16-97", "22:30",
                              {"Yksityinen viesti: käyttöoikeutesi on nostettu", "tasolle 20. Tervetuloa "
                               "tiedostoalueille!"});
  // message() leaves the status blank, so the private mark has to be set on the message before it
  // is copied into the packet.
  secret.status = '*';
  p.messages.push_back(secret);
}

void addProgramming(QwkPacket& p) {
  const char* subjects[] = {"Turbo Pascal 7 ja DPMI", "C-kielen osoittimet", "Assembler-rutiini",
                            "Re: C-kielen osoittimet", "Grafiikkatila 13h", "ABC vai abc?",
                            "Re: Grafiikkatila 13h", "Ääkköset näytöllä"};
  const char* authors[] = {"Olli Ohjelmoija", "Tiina Tietokone", "Väinö Väyläohjain", "Olli Ohjelmoija"};
  // The counter picks every variation by remainders, so each run gives the same 18 messages. For i
  // = 12 that is Olli Ohjelmoija (12 % 4 = 0) writing to KAIKKI on "Grafiikkatila 13h" (12 % 8 =
  // 4), dated 03-16-97 at 12:32.
  for (int i = 0; i < 18; ++i) {
    std::vector<std::string> lines = {"Koodiesimerkki numero " + std::to_string(i + 1) + ":", "",
                                      "  for (i = 0; i < 10; i++)", "      printf(\"%d\\n\", i);", "",
                                      "Mitä mieltä olette tästä ratkaisusta?"};
    // Messages 1, 4, 7, 10, 13 and 16 open with a quotation. It is chosen apart from the subject,
    // so a quoting message need not have "Re:" in its subject.
    if (i % 3 == 1) lines = join(quoted("TT", {"Osoitin on muuttuja, joka sisältää osoitteen."}), lines);
    // Each remainder adds a single digit, which keeps the date at eight characters and the time at
    // five. The days run from 11 to 17 and start over, so the messages are not in date order.
    // Those with i = 0, 5, 10 and 15 go to User and become personal.
    QwkMessage m = message(1, authors[i % 4], i % 5 == 0 ? User : "KAIKKI", subjects[i % 8], "03-1" +
                           std::to_string(i % 7 + 1) + "-97", "1" + std::to_string(i % 10) + ":3" +
                           std::to_string(i % 10), lines);
    p.messages.push_back(m);
  }
}

void addHobbies(QwkPacket& p) {
  const char* topics[] = {"Sienestys syksyllä", "Kalastusretki Inariin", "Mökkisauna", "Hiihtolomat",
                          "Re: Kalastusretki Inariin", "Lintubongaus", "Kuorolaulu", "Re: Mökkisauna"};
  for (int i = 0; i < 19; ++i) {
    std::vector<std::string> lines = {"Tässä juttua aiheesta " + std::string(topics[i % 8]) + ".", "",
                                      "Kävimme viime viikonloppuna järven rannalla, ja säät",
                                      "suosivat: aurinko paistoi ja tuuli oli heikkoa.", "",
                                      "Hyvää kevättä kaikille!"};
    // Only the "Re:" topics begin with R, so the first letter is enough to tell a reply: i = 4, 7,
    // 12 and 15 get the quotation. A new topic beginning with R would get one as well.
    if (topics[i % 8][0] == 'R') lines = join(quoted("MM", {"Missä päin olitte?", "Saitteko mitään?"}), lines);
    // Messages 3, 10 and 17 go to User. The day is i % 9 + 1, so it stays within 1 to 9 after the
    // fixed zero; i = 10 gives 03-02-97 at 00:14.
    QwkMessage m = message(2, i % 2 ? "Marja Mäkelä" : "Jussi Järvinen", i % 7 == 3 ? User : "KAIKKI",
                           topics[i % 8], "03-0" + std::to_string(i % 9 + 1) + "-97", "0" +
                           std::to_string(i % 10) + ":1" + std::to_string(i % 6), lines);
    // Message 9 is addressed to KAIKKI, as 9 % 7 is 2. The status alone does not make a message
    // personal, so this one carries a private mark yet stays out of PERSONAL.NDX.
    if (i == 9) m.status = '+';
    p.messages.push_back(m);
  }
}

void addMarket(QwkPacket& p) {
  const char* items[] = {"Myydään: 486DX2-emolevy", "Ostetaan: SoundBlaster 16", "Myydään: 14\" näyttö",
                         "Vaihdetaan pelejä", "Myydään: 28800-modeemi", "Re: Vaihdetaan pelejä"};
  // Twelve messages over six items, so each item comes twice with a different price: 100 mk for
  // the first message, 375 mk for the last. The item is both the subject and the first body line.
  for (int i = 0; i < 12; ++i) {
    std::vector<std::string> lines = {std::string(items[i % 6]), "",
                                      "Hinta " + std::to_string(100 + 25 * i) + " mk tai paras tarjous.",
                                      "Noudettavissa Tampereelta, soita iltaisin."};
    p.messages.push_back(message(5, i % 2 ? "Kaisa Kauppinen" : "Erkki Esimerkki", "KAIKKI", items[i % 6],
                                 "02-2" + std::to_string(i % 8 + 1) + "-97", "17:4" + std::to_string(i % 10), lines));
  }
}

// The board's connection log: a table laid out with tabs, then 2000 lines,
// read and paged to its end in the viewer.
void addConnectionLog(QwkPacket& p) {
  // Two tables with different column counts, three and four, so the tab stops must suit short and
  // long cells alike. The header row of the log comes last here, directly above the generated
  // rows.
  std::vector<std::string> lines = {"Linja\tNopeus\tAuki", "1\t33600\t24 h", "2\t14400\t22-06", "",
                                    "Päivä\tKello\tLinja\tKesto"};
  for (int i = 0; i < 2000; ++i) {
    char row[64];
    std::snprintf(row, sizeof row, "%02d.03.97\t%02d:%02d\t%d\t%d min", 1 + i / 130, (i * 7) % 24, (i * 13) % 60,
                  1 + i % 2, 1 + (i * 11) % 90);
    lines.push_back(row);
  }
  lines.push_back("Lokin loppu.");
  p.messages.push_back(message(12, "Sampo Sysop", "KAIKKI", "Linjojen loki maaliskuulta", "03-17-97", "06:00", lines));
}

void addLongStory(QwkPacket& p) {
  std::vector<std::string> lines = {"Pitkä tarina BBS-harrastuksen alkuajoilta", ""};
  const char* parts[] = {
      "Ensimmäinen modeemini oli 300 baudin akustinen kytkin, jonka luuri",
      "piti painaa tiukasti kumikuppeihin. Jokainen yskäisy huoneessa näkyi",
      "ruudulla merkkisotkuna, ja puhelinlasku oli kuukauden lopussa kauhea.",
      "Silti jokainen ilta kului linjoilla: viestejä luettiin, vastattiin ja",
      "ladattiin ohjelmia, joiden siirtoon meni tunteja."};
  // Every paragraph adds seven lines: a numbered heading, the five shared lines and an empty one.
  // With the two opening lines and the closing one the text has 2 + 14 * 7 + 1 = 101 lines, and
  // the numbers show how far a reader has paged.
  for (int paragraph = 1; paragraph <= 14; ++paragraph) {
    lines.push_back(std::to_string(paragraph) + ". kappale");
    for (const char* l : parts) lines.push_back(l);
    lines.push_back("");
  }
  lines.push_back("Loppu. Kiitos, että jaksoit lukea tänne asti!");
  p.messages.push_back(message(12, "Sampo Sysop", "KAIKKI", "Muistelmia 80-luvulta", "03-10-97", "23:59", lines));
  p.messages.push_back(message(12, "Sampo Sysop", User, "Tervetuloa Demo-BBS:lle", "03-01-97", "12:00",
                               {"Hei " + std::string(User) + ",", "",
                                "tervetuloa käyttäjäksi! Muista lukea säännöt alueelta Yleinen.", "",
                                "Sysop"}));
  p.messages.push_back(message(12, "Tiina Tietokone", "Sampo Sysop", "Kiitos palvelusta", "03-11-97", "07:30",
                               {"Kiitos mukavasta purkista. Täällä on aina hyvä henki."}));
}

// Areas numbered (group + 1) * 1000 + sub-board + 1, as today's most
// widely run hosts do.
void addTodaysBoard(QwkPacket& p) {
  // UTF-8 as its board marks it, with kludge lines at the top.
  QwkMessage utf8;
  // Group 0, sub-board 0 by the formula above: (0 + 1) * 1000 + 0 + 1. The areas 2001 and 2002
  // below are group 1 with sub-boards 0 and 1.
  utf8.conference = 1001;
  // Filled field by field instead of through message(), which would turn the texts into code page
  // 437. The bytes here must stay UTF-8.
  utf8.from = "J\xC3\xA4rjestelm\xC3\xA4n yll\xC3\xA4pit\xC3\xA4j\xC3\xA4";
  utf8.to = "Kaikki";
  utf8.fullSubject = "Uusi verkkoyhteys toimii \xE2\x80\x93 kokeile \xE2\x80\x9Cnykyaikaista\xE2\x80\x9D QWK-pakettia";
  // The first 25 bytes are "Uusi verkkoyhteys toimii " with its blank, so the cut falls just
  // before the three-byte dash and splits no character. The full subject must be set first, since
  // it is read here.
  utf8.subject = utf8.fullSubject->substr(0, 25);
  // This is the text of the Utf8 line, not a flag: headersDat writes it as it stands, and an unset
  // value leaves the line out.
  utf8.utf8 = "true";
  utf8.date = "03-16-97";
  utf8.time = "10:15";
  utf8.lines = {"@MSGID: 1:222/333 5f3e2a10",
                "@TZ: 0200",
                "\x01PID: Demo 1.0",
                "Hei kaikki!",
                "",
                "T\xC3\xA4m\xC3\xA4 viesti tuli UTF-8-merkist\xC3\xB6ll\xC3\xA4: \xC3\xA5\xC3\xA4\xC3\xB6 \xC3\x85\xC3\x84\xC3\x96, "
                "\xE2\x80\x98lainausmerkit\xE2\x80\x99 ja ajatusviiva \xE2\x80\x94 kaikki n\xC3\xA4kyv\xC3\xA4t oikein\xE2\x80\xA6",
                "Ympyr\xC3\xA4n keh\xC3\xA4 on 2\xCF\x80r."};
  utf8.personal = false;
  p.messages.push_back(utf8);

  // QWKE lines give the full subject and addressee; long lines wrap on screen.
  const std::string sentence = utf8ToCp437("Tämä rivi on pitkä, koska nykyiset ohjelmat eivät katkaise rivejä. ");
  std::string line200, line300;
  while (line200.size() < 200) line200 += sentence;
  while (line300.size() < 300) line300 += sentence;
  // The sentence is 67 bytes in code page 437, so the loops stop at 201 and 335 bytes and this
  // trims them to exact lengths. Having one byte per character there, the trimming cannot split a
  // letter; on UTF-8 text it could.
  line200.resize(200);
  line300.resize(300);
  // The full addressee and subject stand only in the body's first two lines. No full value is set,
  // so headersDat writes no section for this message. The header block holds the subject cut to
  // "Commodore 64 ja uudet mod".
  QwkMessage qwke = message(2001, "Retro Raimo", User, "Commodore 64 ja uudet modeemit", "03-16-97", "19:40",
                            {"To: KALLE KOEKANIN, retrokerhon puheenjohtaja",
                             "Subject: Commodore 64 ja uudet modeemit: kokemuksia ja vinkkejä", "Moi Kalle!", ""});
  // Added after message() has run, because the long lines are already in code page 437 and must
  // not be converted a second time.
  qwke.lines.push_back(line200);
  qwke.lines.push_back("");
  qwke.lines.push_back(line300);
  qwke.lines.push_back("");
  qwke.lines.push_back("Raimo");
  qwke.personal = true;
  p.messages.push_back(qwke);

  QwkMessage longFrom = message(2002, "", "KAIKKI", "Kokous", "03-17-97", "08:00",
                                {"Retrokerhon kokous lauantaina kello 12.", "", "@VIA: tämä ei ole kludge-rivi"});
  // Overrides the empty sender given above: the header block gets the first 25 bytes, "Retrokerhon
  // sihteeri Annu", and HEADERS.DAT the whole name.
  longFrom.fullFrom = utf8ToCp437("Retrokerhon sihteeri Annukka Äänekoski");
  p.messages.push_back(longFrom);
}

// A packet exactly as today's hosts write it: the time without seconds, 0
// as the message count, index files named by the plain number (1001.NDX)
// and a message no index names, 1203 conferences of which the last ones
// have mail, UTF-8 with LF line ends and no flag, Japanese with 0xE3 inside
// its characters, code page 437 block art beside it, the Sender key and a
// header field cut inside a character.
QwkPacket todaysHostPacket() {
  QwkPacket p;
  p.bbsName = utf8ToCp437("Nykypäivän BBS");
  p.sysopLine = "Sysop Nykynen,Sysop";
  p.doorLine = "0,NYKYBBS";
  p.packetTime = "12-25-2026,21:05";
  p.userName = User;
  // A set value of 0 is written as it is; only an unset one makes controlDat count the messages.
  p.statedCount = 0;
  p.indexNames = QwkPacket::IndexNames::Plain;
  p.conferences.clear();
  // Covers 1001 to 2203 without gaps, so an area's place in the list is its number minus 1001. The
  // names set below rely on that: places 1201 and 1202 are the areas 2202 and 2203. The default
  // area 0 has to be cleared first.
  for (int k = 0; k < 1203; ++k) p.conferences.push_back({1001 + k, "Alue " + std::to_string(1001 + k)});
  p.conferences[0].second = "Yleinen";
  p.conferences[1201].second = "Japani";
  p.conferences[1202].second = "Taide";

  QwkMessage lf;
  lf.conference = 1001;
  lf.from = "Jussi Jokinen";
  lf.to = "Kaikki";
  lf.subject = "Rivinvaihdot";
  lf.date = "12-25-26";
  lf.time = "20:58";
  lf.lineEnd = "\n";
  // Left as UTF-8, and with no full value or utf8 set the message gets no HEADERS.DAT section. A
  // reader has only the bytes themselves to tell the encoding by.
  lf.lines = {"Subject: Rivinvaihdot toimivat nyt oikein kaikissa viesteissä", "@MSGID: 1:2/3 6a7b8c9d",
              "Tämä viesti tuli UTF-8:na ilman merkintää, rivit päättyvät pelkkään LF:ään.", "",
              "Jokainen rivi näkyy omana rivinään – ja ääkköset oikein."};
  p.messages.push_back(lf);

  QwkMessage japanese;
  japanese.conference = 2202;
  japanese.from = "Kenji";
  japanese.to = "Kaikki";
  japanese.subject = "Konnichiwa";
  japanese.date = "12-25-26";
  japanese.time = "21:00";
  japanese.utf8 = "true";
  // Each Japanese character and mark in the first line starts with the byte 0xE3, the same byte
  // that ends the lines here, as lineEnd keeps its default. Splitting the text at every 0xE3 would
  // tear these characters apart.
  japanese.lines = {"こんにちは。「テスト」です。", "Japanin merkit näkyvät kysymysmerkkeinä, rivit pysyvät ehjinä."};
  p.messages.push_back(japanese);

  QwkMessage art;
  art.conference = 2203;
  art.from = utf8ToCp437("Taiteilija Äijälä");
  art.to = "Kaikki";
  art.subject = "Lohkotaidetta";
  art.date = "12-25-26";
  art.time = "21:01";
  // The blocks are given directly as code page 437 bytes, so only the second line, written in
  // UTF-8, needs converting.
  art.lines = {"\xDB\xDB\xB2\xB2\xB1\xB1\xB0\xB0 KUVELO \xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB",
               utf8ToCp437("Koodisivun 437 lohkot pysyvät lohkoina.")};
  p.messages.push_back(art);

  QwkMessage sender;
  sender.conference = 2203;
  sender.from = "";
  // The first 25 bytes are exactly "Taidekerhon puheenjohtaja", so the person's name reaches a
  // reader only through HEADERS.DAT.
  sender.fullFrom = utf8ToCp437("Taidekerhon puheenjohtaja Aino Äänismaa");
  sender.senderKey = true;
  sender.to = User;
  // Set by hand, since only message() derives it from the addressee.
  sender.personal = true;
  sender.subject = "Kokous";
  sender.date = "12-25-26";
  sender.time = "21:02";
  sender.lines = {utf8ToCp437("Lähettäjän koko nimi tuli HEADERS.DAT:n Sender-rivillä.")};
  p.messages.push_back(sender);

  QwkMessage cut;
  cut.conference = 1001;
  cut.from = "Sysop Nykynen";
  cut.to = "Kaikki";
  // The text before the second word's colon and blank takes 24 bytes, the letters ä counting two
  // each. The header block therefore ends with the first byte of the next ä, and the default
  // subject is not used.
  cut.fullSubject = "Ylläpitäjän tiedote: äänestys päättyy";  // its 25th byte is inside a character
  cut.utf8 = "true";
  cut.date = "12-25-26";
  cut.time = "21:03";
  cut.indexed = false;  // no index names it: read from MESSAGES.DAT
  cut.lines = {"Aihe katkesi otsikossa kesken merkin; koko aihe on HEADERS.DAT:ssa."};
  p.messages.push_back(cut);
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  // Wrong usage exits with 2 and a failed write with 1, so a calling script can tell them apart.
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: kvl_make_sample_packet OUTPUT.QWK [TODAYS.QWK]\n");
    return 2;
  }
  QwkPacket p;
  p.bbsName = utf8ToCp437("Kuvelon Demo-BBS");
  p.city = "Helsinki";
  p.phone = "09-555 1997";
  p.sysopLine = "Sampo Sysop,Sysop";
  p.doorLine = "12345,DEMOBBS";
  p.packetTime = "03-17-1997,21:05:00";
  p.userName = User;
  // Lists every area the add functions below use; a message in a new area needs its entry here.
  // Names with letters beyond ASCII must be converted, as controlDat writes the bytes unchanged.
  p.conferences = {{0, "Yleinen"}, {1, "Ohjelmointi"}, {2, "Harrastukset"}, {5, "Kirpputori"},
                   {12, utf8ToCp437("Ylläpidon tiedotteet")}, {1001, "Verkon yleinen"},
                   {2001, "Retrotietokoneet"}, {2002, utf8ToCp437("Retrokerhon tiedotteet")}};
  // The order of these calls is the order in MESSAGES.DAT and so decides the running and record
  // numbers. Together they add 6 + 18 + 1 + 19 + 12 + 3 + 3 = 62 messages.
  addThreads(p);
  addProgramming(p);
  addConnectionLog(p);
  addHobbies(p);
  addMarket(p);
  addLongStory(p);
  addTodaysBoard(p);
  std::string welcome = utf8ToCp437(
      "\r\n  Tervetuloa Kuvelon Demo-BBS:lle!\r\n\r\n  Linjat auki 24 h, nopeus 300 - 33600 bps.\r\n");
  std::string news = utf8ToCp437("Uutisia: tiedostoalue laajenee ensi viikolla.\r\nMuista jäsenmaksu!\r\n");
  std::string goodbye = utf8ToCp437("Näkemiin ja tervetuloa uudelleen!\r\n");
  std::string newFiles = utf8ToCp437("KUVELO.ZIP   245123  03-15-97  Suomalainen QWK-lukija\r\n");
  // The first three names must match welcomeName, newsName and goodbyeName, which keep their
  // defaults here and are what CONTROL.DAT refers to.
  p.sideFiles = {{"WELCOME", welcome}, {"NEWS", news}, {"GOODBYE", goodbye}, {"NEWFILES.DAT", newFiles}};
  if (!kvl::test::writeQwkZip(argv[1], p.files())) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  // The second packet is built only when its path is given. If writing it fails, the first one is
  // already in place.
  if (argc == 3 && !kvl::test::writeQwkZip(argv[2], todaysHostPacket().files())) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
