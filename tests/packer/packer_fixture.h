// Reply stores for the packer's tests, and the QWK reply file read back.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archiver/zip_archive.h"
#include "tests/support/board.h"
#include "tests/support/temp_install.h"

namespace kvl::test {

// One record of a .KND, with its text file (none: the file is missing).
struct StoredReply {
  long slot = 0;
  int flags = 1;  // 1 public, 3 private
  int area = 0;
  std::string to, subject;
  std::string reference = "        ";
  std::optional<std::string> text;
};

inline std::string infFile(const std::string& id, const std::string& bbsName, const std::string& userName) {
  return crlfLines({id, bbsName, "Sysop Sysoppinen", userName, "12-20-2026,21:30:00", "12", "3"});
}

inline std::string kndFile(const std::vector<StoredReply>& replies) {
  std::string out = std::to_string(replies.size()) + "\r\n";
  for (const auto& r : replies)
    out += std::to_string(r.slot) + " " + std::to_string(r.flags) + " " + std::to_string(r.area) + " 0 \xe3" +
           r.to + "\xe3" + r.subject + "\xe3" + r.reference + "\r\n";
  return out;
}

// DATA/<id>.INF, REPLY/<id>.KND and the text files present.
inline void writeStore(const TempInstall& inst, const std::string& id, const std::string& bbsName,
                       const std::string& userName, const std::vector<StoredReply>& replies) {
  writeFile(inst.path("DATA/" + id + ".INF"), infFile(id, bbsName, userName));
  writeFile(inst.path("REPLY/" + id + ".KND"), kndFile(replies));
  for (const auto& r : replies)
    if (r.text) writeFile(inst.path("REPLY/" + id + "." + std::to_string(r.slot)), *r.text);
}

struct PackedReply {
  std::string header;  // 128 bytes
  std::string blocks;  // the text blocks
};

struct ReplyFile {
  std::string block0;
  std::vector<PackedReply> replies;
};

// Splits a .MSG by the block counts of its headers; fails the test on a
// file that does not divide into whole blocks.
inline ReplyFile parseReplyFile(const std::string& msg) {
  ReplyFile f;
  EXPECT_EQ(msg.size() % 128, 0u);
  if (msg.size() < 128) return f;
  f.block0 = msg.substr(0, 128);
  std::size_t pos = 128;
  while (pos + 128 <= msg.size()) {
    PackedReply r;
    r.header = msg.substr(pos, 128);
    long count = std::atol(r.header.substr(116, 6).c_str());
    EXPECT_GE(count, 2);
    if (count < 2) break;
    std::size_t textBytes = static_cast<std::size_t>(count - 1) * 128;
    EXPECT_LE(pos + 128 + textBytes, msg.size());
    r.blocks = msg.substr(pos + 128, textBytes);
    f.replies.push_back(r);
    pos += 128 + textBytes;
  }
  return f;
}

// The single member of a .REP, which must be <id>.MSG.
inline std::string readReplyPacket(const std::string& repPath, const std::string& id) {
  std::vector<ZipMember> members;
  EXPECT_TRUE(readZip(repPath, members)) << repPath;
  EXPECT_EQ(members.size(), 1u);
  if (members.size() != 1) return {};
  EXPECT_EQ(members[0].name, id + ".MSG");
  return members[0].bytes;
}

// The header's date and time as a clock at `when` shows them.
inline std::string clockText(std::time_t when) {
  std::tm t{};
  ::localtime_r(&when, &t);
  char buf[32];
  std::strftime(buf, sizeof buf, "%m-%d-%y%H:%M", &t);
  return buf;
}

}  // namespace kvl::test
