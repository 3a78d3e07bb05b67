// Builds real QWK packets for the tests, the sample packet and the benchmark.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvl::test {

// The 4-byte MBF single of a whole record number (0 gives the MBF zero).
std::string mbfBytes(long number);

// A 5-byte QWK index record.
std::string ndxRecord(long recordNumber, int conference = 0);

struct QwkMessage {
  int conference = 0;
  char status = ' ';  // '*' or '+' for a private message
  std::string number;  // message number; empty gives a running one
  std::string date = "03-17-97";
  std::string time = "21:05";
  std::string to = "KAIKKI";
  std::string from = "Matti Meik\x84l\x84inen";
  std::string subject = "Testi";
  std::vector<std::string> lines;  // body lines, each written with `lineEnd`
  std::string lineEnd = "\xE3";    // "\n" as hosts end UTF-8 lines, "\xE3\r\n" ...
  std::optional<std::string> rawText;  // the exact text bytes instead of `lines`
  bool personal = false;               // listed in PERSONAL.NDX
  bool indexed = true;                 // listed in its conference's NDX
  std::optional<long> blockCountField;  // header's block count, when not the true one
  std::optional<int> headerConference;  // header's conference, when not `conference`
  // The message's HEADERS.DAT section: the full values, and the Utf8 line
  // ("true", "false" or anything else) when set. Fields given here and
  // longer than 25 are cut to 25 in the header block.
  std::optional<std::string> fullSubject, fullFrom, fullTo, utf8;
  bool senderKey = false;  // the sender's key is "Sender", as the most-run host writes it
};

struct QwkFile {
  std::string name;
  std::string bytes;
};

// A packet as its files. Texts are code page 437 bytes.
struct QwkPacket {
  std::string bbsName = "Testi-BBS";
  std::string city = "Helsinki";
  std::string phone = "09-123 4567";
  std::string sysopLine = "Sysop Sampo,Sysop";
  std::string doorLine = "0,TESTBBS";
  std::string packetTime = "03-17-1997,21:05:00";
  std::string userName = "KALLE KOEKANIN";
  std::optional<long> statedCount;  // line 10; default: the number of messages
  std::vector<std::pair<int, std::string>> conferences = {{0, "Yleinen"}};
  std::optional<long> conferenceCountField;  // line 11, when not conferences - 1
  std::string welcomeName = "WELCOME";
  std::string newsName = "NEWS";
  std::string goodbyeName = "GOODBYE";
  std::vector<QwkFile> sideFiles;  // extra files of the packet
  std::vector<QwkMessage> messages;
  std::optional<std::string> headersFile;  // HEADERS.DAT's exact bytes instead of the sections
  // Sections named this many messages on (1: each section names the next
  // message's header, as a HEADERS.DAT shifted by one).
  int headersShift = 0;
  // The conference index files: NNN.NDX, as the plain number (5.NDX), or none.
  enum class IndexNames { ThreeDigits, Plain, None } indexNames = IndexNames::ThreeDigits;

  // The HEADERS.DAT sections of the messages that have one ("" for none).
  std::string headersDat() const;

  // CONTROL.DAT, MESSAGES.DAT, NNN.NDX (NNNN.NDX past 999), PERSONAL.NDX
  // (when a message is personal), HEADERS.DAT (when it holds anything) and
  // the side files.
  std::vector<QwkFile> files() const;
  std::string controlDat() const;
  std::string messagesDat() const;
  // The record number each message got in MESSAGES.DAT.
  std::vector<long> recordNumbers() const;
};

// Sets a file of the list, adding it when missing; removes it with nullopt.
void setFile(std::vector<QwkFile>& files, const std::string& name, std::optional<std::string> bytes);
const QwkFile* findFile(const std::vector<QwkFile>& files, const std::string& name);

// Writes the files as a ZIP packet; false on failure.
bool writeQwkZip(const std::string& path, const std::vector<QwkFile>& files);
// Writes the files into a directory (as PKUNZIP would leave them).
void writeQwkDirectory(const std::string& dir, const std::vector<QwkFile>& files);

}  // namespace kvl::test
