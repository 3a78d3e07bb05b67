/*
 * Turns a QwkPacket description into the bytes of a QWK packet's files and writes them as a ZIP or
 * into a directory. files() drives the work: it takes the control file and the messages, then
 * builds the indexes from recordNumbers() and adds HEADERS.DAT and the side files. The record
 * numbers are not stored but worked out anew from the message texts, so they must follow the same
 * block arithmetic as messagesDat(). Fields that override a count, a conference or a section's
 * target change only what is stated, not where the bytes lie, which lets a test describe an
 * inconsistent packet.
 */
#include "qwk_packet.h"

#include <cstdio>
#include <map>
#include <stdexcept>

#include "archiver/zip_archive.h"
#include "common/qwk_format.h"
#include "platform/file_io.h"

namespace kvl::test {

namespace {

std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// Shared by recordNumbers and messagesDat, so both measure the same bytes. The last line gets its
// line end too, while a raw text is used without any addition.
std::string messageText(const QwkMessage& m) {
  if (m.rawText) return *m.rawText;
  std::string text;
  for (const auto& line : m.lines) {
    text += line;
    text += m.lineEnd;
  }
  return text;
}

}  // namespace

std::string mbfBytes(long number) {
  unsigned char b[MbfSize];
  if (!recordNumberToMbf(number, b)) throw std::invalid_argument("record number too large for MBF");
  return std::string(reinterpret_cast<const char*>(b), MbfSize);
}

std::string ndxRecord(long recordNumber, int conference) {
  unsigned char b[QwkIndexRecordSize];
  if (!encodeQwkIndexRecord(recordNumber, static_cast<unsigned>(conference), b))
    throw std::invalid_argument("record number too large for MBF");
  return std::string(reinterpret_cast<const char*>(b), QwkIndexRecordSize);
}

std::vector<long> QwkPacket::recordNumbers() const {
  std::vector<long> numbers;
  long block = 1;  // block 0 is the packet's own header
  for (const auto& m : messages) {
    // Record numbers count from 1 and blocks from 0, so the first message, in block 1, is record
    // 2. With 128-byte blocks a text of 300 bytes takes three, and the next header is in block 5,
    // record 6. An empty text takes none.
    numbers.push_back(block + 1);
    std::size_t length = messageText(m).size();
    block += 1 + static_cast<long>((length + QwkBlockSize - 1) / QwkBlockSize);
  }
  return numbers;
}

std::string QwkPacket::messagesDat() const {
  using F = QwkHeaderField;
  std::string out = padded("Produced by Qmail...Copyright (c) 1987 by Sparkware.  All Rights Reserved", QwkBlockSize);
  int running = 1;
  for (const auto& m : messages) {
    std::string text = messageText(m);
    std::size_t textBlocks = (text.size() + QwkBlockSize - 1) / QwkBlockSize;
    text.resize(textBlocks * QwkBlockSize, ' ');
    // The stated count includes the header block, hence the added one. An override changes this
    // field only; the text written keeps its true length.
    long blocks = m.blockCountField ? *m.blockCountField : static_cast<long>(textBlocks + 1);
    int conference = m.headerConference ? *m.headerConference : m.conference;
    std::string header(QwkBlockSize, ' ');
    writeQwkField(header, F::Status, std::string(1, m.status));
    writeQwkField(header, F::Number, m.number.empty() ? std::to_string(running) : m.number);
    writeQwkField(header, F::Date, m.date);
    writeQwkField(header, F::Time, m.time);
    // The full value wins over the short one, and the cut counts bytes, so it can split a UTF-8
    // character.
    writeQwkField(header, F::To, (m.fullTo ? *m.fullTo : m.to).substr(0, 25));
    writeQwkField(header, F::From, (m.fullFrom ? *m.fullFrom : m.from).substr(0, 25));
    writeQwkField(header, F::Subject, (m.fullSubject ? *m.fullSubject : m.subject).substr(0, 25));
    writeQwkField(header, F::Reference, "0");
    writeQwkField(header, F::BlockCount, std::to_string(blocks));
    writeQwkField(header, F::Active, std::string(1, QwkActiveMessage));
    // The field has 16 bits: a conference above 65535 would wrap round.
    writeQwkWord(header, F::Conference, static_cast<std::uint16_t>(conference));
    writeQwkWord(header, F::LogicalNumber, static_cast<std::uint16_t>(running));
    out += header;
    out += text;
    ++running;
  }
  return out;
}

std::string QwkPacket::controlDat() const {
  std::vector<std::string> lines = {bbsName, city, phone, sysopLine, doorLine, packetTime, userName, "", "0"};
  lines.push_back(std::to_string(statedCount ? *statedCount : static_cast<long>(messages.size())));
  // The size becomes a signed long before one is taken off, so an empty list gives -1 and not a
  // huge number.
  lines.push_back(std::to_string(conferenceCountField ? *conferenceCountField
                                                      : static_cast<long>(conferences.size()) - 1));
  for (const auto& [number, name] : conferences) {
    lines.push_back(std::to_string(number));
    lines.push_back(name);
  }
  lines.push_back(welcomeName);
  lines.push_back(newsName);
  lines.push_back(goodbyeName);
  return crlf(lines);
}

std::string QwkPacket::headersDat() const {
  if (headersFile) return *headersFile;
  std::vector<long> numbers = recordNumbers();
  std::string out;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const QwkMessage& m = messages[i];
    if (!m.fullSubject && !m.fullFrom && !m.fullTo && !m.utf8) continue;
    const std::size_t named = i + static_cast<std::size_t>(headersShift);
    // With a shift the last sections have no later message to name. They get a number past the
    // last header instead: a shift of 1 on the last message gives its record number plus 2.
    const long number = named < numbers.size() ? numbers[named] : numbers.back() + static_cast<long>(named - i) * 2;
    char section[32];
    // A section is named by the byte offset of the header block in hexadecimal: record 2 starts at
    // byte 128 and gives "[80]".
    std::snprintf(section, sizeof section, "[%lx]\r\n", static_cast<unsigned long>((number - 1) * QwkBlockSize));
    out += section;
    if (m.utf8) out += "Utf8: " + *m.utf8 + "\r\n";
    if (m.fullSubject) out += "Subject: " + *m.fullSubject + "\r\n";
    if (m.fullFrom) out += (m.senderKey ? "Sender: " : "From = ") + *m.fullFrom + "\r\n";  // both forms boards write
    if (m.fullTo) out += "To: " + *m.fullTo + "\r\n";
    out += "\r\n";
  }
  return out;
}

std::vector<QwkFile> QwkPacket::files() const {
  std::vector<QwkFile> out;
  out.push_back({"CONTROL.DAT", controlDat()});
  out.push_back({"MESSAGES.DAT", messagesDat()});
  std::vector<long> numbers = recordNumbers();
  // The map yields the index files in ascending conference order, while the records within each
  // keep the order of the messages.
  std::map<int, std::string> indexes;
  std::string personal;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const QwkMessage& m = messages[i];
    if (m.indexed) indexes[m.conference] += ndxRecord(numbers[i], m.conference);
    if (m.personal) personal += ndxRecord(numbers[i], m.conference);
  }
  for (const auto& [conference, bytes] : indexes) {
    if (indexNames == IndexNames::ThreeDigits) out.push_back({qwkIndexFileName(conference), bytes});
    if (indexNames == IndexNames::Plain) out.push_back({std::to_string(conference) + ".NDX", bytes});
  }
  if (!personal.empty()) out.push_back({"PERSONAL.NDX", personal});
  if (std::string headers = headersDat(); !headers.empty()) out.push_back({"HEADERS.DAT", headers});
  // Done last, so a side file named like a generated one replaces its bytes instead of adding a
  // second entry.
  for (const auto& f : sideFiles) setFile(out, f.name, f.bytes);
  return out;
}

// Names are compared exactly, case included, and only the first match is changed. Returning right
// after the erase matters, as it invalidates the iterator.
void setFile(std::vector<QwkFile>& files, const std::string& name, std::optional<std::string> bytes) {
  for (auto it = files.begin(); it != files.end(); ++it) {
    if (it->name != name) continue;
    if (bytes)
      it->bytes = *bytes;
    else
      files.erase(it);
    return;
  }
  if (bytes) files.push_back({name, *bytes});
}

// The pointer leads into the given list, so it must not be used once the list is changed or gone.
const QwkFile* findFile(const std::vector<QwkFile>& files, const std::string& name) {
  for (const auto& f : files)
    if (f.name == name) return &f;
  return nullptr;
}

bool writeQwkZip(const std::string& path, const std::vector<QwkFile>& files) {
  std::vector<ZipMember> members;
  for (const auto& f : files) members.push_back({f.name, f.bytes, false});
  return writeZip(path, members);
}

// Unlike writeQwkZip this throws on the first failure, and the files written before it stay. An
// empty directory name gives paths relative to the current one.
void writeQwkDirectory(const std::string& dir, const std::vector<QwkFile>& files) {
  std::string base = dir;
  if (!base.empty() && base.back() != '/') base += '/';
  for (const auto& f : files)
    if (!writeWholeFile(base + f.name, f.bytes)) throw std::runtime_error("cannot write " + base + f.name);
}

}  // namespace kvl::test
