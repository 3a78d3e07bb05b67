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
#include "tests/support/rep_packet.h"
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

// Splits a .MSG by the block counts of its headers; fails the test on a
// file a host would refuse.
inline ReplyFile parseReplyFile(const std::string& msg) {
  ReplyFile f = splitReplyFile(msg);
  EXPECT_TRUE(f.problems.empty()) << problemText(f);
  return f;
}

// The single member of a .REP without long values, which must be <id>.MSG.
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
