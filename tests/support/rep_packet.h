// A reply packet read back the way a host reads one: the QWK reply file
// split into its replies by their block counts, and HEADERS.DAT's sections
// joined to the replies by the offset of their header blocks. Free of
// GoogleTest: what a host would refuse is listed in `problems`.
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archiver/zip_archive.h"

namespace kvl::test {

struct PackedReply {
  long offset = 0;     // of the header block, from the start of the .MSG
  std::string header;  // 128 bytes
  std::string blocks;  // the text blocks
  // Its HEADERS.DAT section, key to value, when the packet has one for it.
  std::map<std::string, std::string> headersDat;

  // The full addressee and subject a host posts: HEADERS.DAT's value, else
  // the header's 25-character field without its filling blanks.
  std::string to() const { return fullValue("To", 21); }
  std::string subject() const { return fullValue("Subject", 71); }

 private:
  std::string fullValue(const std::string& key, std::size_t at) const {
    if (auto it = headersDat.find(key); it != headersDat.end()) return it->second;
    std::string field = header.size() >= at + 25 ? header.substr(at, 25) : std::string();
    field.erase(field.find_last_not_of(' ') + 1);
    return field;
  }
};

struct ReplyFile {
  std::string block0;
  std::vector<PackedReply> replies;
  std::vector<std::string> problems;  // empty for a packet a host takes whole
};

// Splits a .MSG by the block counts of its headers.
inline ReplyFile splitReplyFile(const std::string& msg) {
  ReplyFile f;
  if (msg.size() % 128 != 0) f.problems.push_back("the .MSG is not whole blocks: " + std::to_string(msg.size()));
  if (msg.size() < 128) return f;
  f.block0 = msg.substr(0, 128);
  std::size_t pos = 128;
  while (pos + 128 <= msg.size()) {
    PackedReply r;
    r.offset = static_cast<long>(pos);
    r.header = msg.substr(pos, 128);
    const long count = std::atol(r.header.substr(116, 6).c_str());
    const std::size_t textBytes = count >= 2 ? static_cast<std::size_t>(count - 1) * 128 : 0;
    if (count < 2 || pos + 128 + textBytes > msg.size()) {
      f.problems.push_back("bad block count at " + std::to_string(pos) + ": " + r.header.substr(116, 6));
      break;
    }
    r.blocks = msg.substr(pos + 128, textBytes);
    f.replies.push_back(r);
    pos += 128 + textBytes;
  }
  return f;
}

// Joins HEADERS.DAT to the replies: "[hex offset]" opens a section, then
// "key: value" or "key = value" lines (CR LF or LF ends, empty lines
// ignored). A section naming no reply's header, a line outside a section
// and a line without a key are problems.
inline void joinHeadersDat(ReplyFile& f, std::string_view dat) {
  PackedReply* section = nullptr;
  bool inSection = false;
  while (!dat.empty()) {
    std::size_t end = dat.find('\n');
    std::string_view line = dat.substr(0, end);
    dat.remove_prefix(end == std::string_view::npos ? dat.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if (line.front() == '[' && line.back() == ']') {
      const std::string hex(line.substr(1, line.size() - 2));
      char* rest = nullptr;
      const long offset = std::strtol(hex.c_str(), &rest, 16);
      inSection = true;
      section = nullptr;
      for (PackedReply& r : f.replies)
        if (!hex.empty() && *rest == '\0' && r.offset == offset) section = &r;
      if (!section) f.problems.push_back("HEADERS.DAT section names no reply: " + std::string(line));
      continue;
    }
    const std::size_t colon = line.find(": "), equals = line.find(" = ");
    const std::size_t at = std::min(colon, equals);
    if (!inSection || at == std::string_view::npos || at == 0) {
      f.problems.push_back("HEADERS.DAT line outside a section or without a key: " + std::string(line));
      continue;
    }
    const std::size_t valueAt = at + (at == colon ? 2 : 3);
    if (section) section->headersDat[std::string(line.substr(0, at))] = std::string(line.substr(valueAt));
  }
}

struct RepPacket {
  std::vector<std::string> members;      // names, in the archive's order
  std::optional<std::string> headersDat;  // its bytes, when the packet has one
  ReplyFile file;                         // problems include the archive's
};

// Reads <id>.REP: <id>.MSG split into replies, HEADERS.DAT joined to them.
// A missing .MSG and any other member are problems.
inline RepPacket readRepPacket(const std::string& repPath, const std::string& id) {
  RepPacket p;
  std::vector<ZipMember> members;
  if (!readZip(repPath, members)) {
    p.file.problems.push_back("not a readable archive: " + repPath);
    return p;
  }
  std::optional<std::string> msg;
  for (const ZipMember& m : members) {
    p.members.push_back(m.name);
    if (m.name == id + ".MSG")
      msg = m.bytes;
    else if (m.name == "HEADERS.DAT")
      p.headersDat = m.bytes;
    else
      p.file.problems.push_back("unexpected member: " + m.name);
  }
  if (!msg) {
    p.file.problems.push_back("no " + id + ".MSG");
    return p;
  }
  std::vector<std::string> archiveProblems = std::move(p.file.problems);
  p.file = splitReplyFile(*msg);
  p.file.problems.insert(p.file.problems.begin(), archiveProblems.begin(), archiveProblems.end());
  if (p.headersDat) joinHeadersDat(p.file, *p.headersDat);
  return p;
}

// Every problem on its own line, for a test's message.
inline std::string problemText(const ReplyFile& f) {
  std::string out;
  for (const std::string& p : f.problems) out += p + "\n";
  return out;
}

}  // namespace kvl::test
