#include "qwk_packet.h"

#include <cstdio>
#include <map>
#include <stdexcept>

#include "archiver/zip_archive.h"
#include "platform/file_io.h"

namespace kvl::test {

namespace {

constexpr std::size_t Block = 128;

std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

std::string messageText(const QwkMessage& m) {
  if (m.rawText) return *m.rawText;
  std::string text;
  for (const auto& line : m.lines) {
    text += line;
    text += '\xe3';
  }
  return text;
}

}  // namespace

std::string mbfBytes(long number) {
  if (number <= 0) return std::string(4, '\0');
  int bits = 0;
  while (bits < 24 && (number >> bits) > 1) ++bits;
  ++bits;  // significant bits of the number
  if (bits > 24) throw std::invalid_argument("record number too large for MBF");
  unsigned long mantissa = static_cast<unsigned long>(number) << (24 - bits);
  std::string out(4, '\0');
  out[0] = static_cast<char>(mantissa & 0xFF);
  out[1] = static_cast<char>((mantissa >> 8) & 0xFF);
  out[2] = static_cast<char>((mantissa >> 16) & 0x7F);  // the top bit is implied
  out[3] = static_cast<char>(128 + bits);
  return out;
}

std::string ndxRecord(long recordNumber, int conference) {
  return mbfBytes(recordNumber) + static_cast<char>(conference & 0xFF);
}

std::vector<long> QwkPacket::recordNumbers() const {
  std::vector<long> numbers;
  long block = 1;  // block 0 is the packet's own header
  for (const auto& m : messages) {
    numbers.push_back(block + 1);
    std::size_t length = messageText(m).size();
    block += 1 + static_cast<long>((length + Block - 1) / Block);
  }
  return numbers;
}

std::string QwkPacket::messagesDat() const {
  std::string out = padded("Produced by Qmail...Copyright (c) 1987 by Sparkware.  All Rights Reserved", Block);
  int running = 1;
  for (const auto& m : messages) {
    std::string text = messageText(m);
    std::size_t textBlocks = (text.size() + Block - 1) / Block;
    text.resize(textBlocks * Block, ' ');
    long blocks = m.blockCountField ? *m.blockCountField : static_cast<long>(textBlocks + 1);
    int conference = m.headerConference ? *m.headerConference : m.conference;
    std::string header;
    header += m.status;
    header += padded(m.number.empty() ? std::to_string(running) : m.number, 7);
    header += padded(m.date, 8);
    header += padded(m.time, 5);
    header += padded(m.to, 25);
    header += padded(m.from, 25);
    header += padded(m.subject, 25);
    header += std::string(12, ' ');  // password
    header += padded("0", 8);        // reference
    header += padded(std::to_string(blocks), 6);
    header += '\xe1';  // active
    header += static_cast<char>(conference & 0xFF);
    header += static_cast<char>((conference >> 8) & 0xFF);
    header += static_cast<char>(running & 0xFF);
    header += static_cast<char>((running >> 8) & 0xFF);
    header += ' ';
    out += header;
    out += text;
    ++running;
  }
  return out;
}

std::string QwkPacket::controlDat() const {
  std::vector<std::string> lines = {bbsName, city, phone, sysopLine, doorLine, packetTime, userName, "", "0"};
  lines.push_back(std::to_string(statedCount ? *statedCount : static_cast<long>(messages.size())));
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

std::vector<QwkFile> QwkPacket::files() const {
  std::vector<QwkFile> out;
  out.push_back({"CONTROL.DAT", controlDat()});
  out.push_back({"MESSAGES.DAT", messagesDat()});
  std::vector<long> numbers = recordNumbers();
  std::map<int, std::string> indexes;
  std::string personal;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const QwkMessage& m = messages[i];
    if (m.indexed) indexes[m.conference] += ndxRecord(numbers[i], m.conference);
    if (m.personal) personal += ndxRecord(numbers[i], m.conference);
  }
  for (const auto& [conference, bytes] : indexes) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d.NDX", conference);
    out.push_back({name, bytes});
  }
  if (!personal.empty()) out.push_back({"PERSONAL.NDX", personal});
  for (const auto& f : sideFiles) setFile(out, f.name, f.bytes);
  return out;
}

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

void writeQwkDirectory(const std::string& dir, const std::vector<QwkFile>& files) {
  std::string base = dir;
  if (!base.empty() && base.back() != '/') base += '/';
  for (const auto& f : files)
    if (!writeWholeFile(base + f.name, f.bytes)) throw std::runtime_error("cannot write " + base + f.name);
}

}  // namespace kvl::test
