#include "fuzz/board_fixture.h"

#include <set>

#include "common/area_file.h"
#include "common/bbs_id.h"
#include "fuzz/fuzz_support.h"
#include "platform/text_reader.h"

namespace kvl::fuzz {

namespace {
constexpr int DefinedAreas[] = {0, 1, 2, 3, 4, 999};
}

std::string controlFile(int messages) {
  std::string c =
      "Fuzz BBS\r\nHelsinki\r\n09-123\r\nSysop Sepi, Sysop\r\n00000,FUZZ\r\n"
      "01-15-1997,21:45:02\r\nMATTI MEIKALAINEN\r\n\r\n0\r\n";
  c += std::to_string(messages) + "\r\n5\r\n";
  for (int a : DefinedAreas) c += std::to_string(a) + "\r\nAlue " + std::to_string(a) + "\r\n";
  c += "HELLO\r\nNEWS\r\nGOODBYE\r\n";
  return c;
}

std::vector<MessageEntry> storedEntries(int perArea) {
  std::vector<MessageEntry> out;
  for (int a = 0; a < 4; ++a) {
    for (int i = 0; i < perArea; ++i) {
      MessageEntry e;
      e.flags = MessageFlag::Present | (i == 0 ? MessageFlag::FirstInArea : 0);
      setField(e.from, "Lahettaja");
      setField(e.to, "Kaikki");
      setField(e.subject, "Aihe " + std::to_string(i));
      setField(e.date, "15.01.97");
      e.area = static_cast<std::int16_t>(a);
      out.push_back(e);
    }
  }
  return out;
}

std::string storedAreaFile(int perArea) {
  AreaTable t = makeAreaTable();
  for (int a : DefinedAreas) {
    t[a].state = 1;
    t[a].name = "Alue " + std::to_string(a);
    t[a].totalCount = static_cast<std::int16_t>(a < 4 ? perArea : 0);
    t[a].unreadCount = t[a].totalCount;
    t[a].firstIndex = static_cast<std::int16_t>(a < 4 ? a * perArea : 4 * perArea);
  }
  return formatAreaFile(6, t, 4L * perArea);
}

void checkBaseConsistent() {
  IndexReader index;
  KVL_FUZZ_CHECK(index.open(dataFilePath(BoardId, ".IND")));
  std::vector<MessageEntry> records;
  MessageEntry e;
  while (index.next(e)) records.push_back(e);
  KVL_FUZZ_CHECK(records.size() <= static_cast<std::size_t>(MaxMessages));

  TextReader in;
  KVL_FUZZ_CHECK(in.open(dataFilePath(BoardId, ".BBS")));
  long n = -1;
  KVL_FUZZ_CHECK(in.readInt(n));
  std::set<long> seen;
  std::vector<bool> covered(records.size(), false);
  for (long i = 0; i < n; ++i) {
    AreaNumbers v = readAreaNumbers(in);
    KVL_FUZZ_CHECK(v.read == 6);
    in.readLine(255);
    const long area = v.value[0], total = v.value[1], first = v.value[5];
    KVL_FUZZ_CHECK(area >= 0 && area <= MaxAreaNumber && seen.insert(area).second);
    KVL_FUZZ_CHECK(total >= 0 && first >= 0 && first + total <= static_cast<long>(records.size()));
    for (long r = first; r < first + total; ++r) {
      KVL_FUZZ_CHECK(records[r].area == area);
      KVL_FUZZ_CHECK(((records[r].flags & MessageFlag::FirstInArea) != 0) == (r == first));
      KVL_FUZZ_CHECK(!covered[r]);
      covered[r] = true;
    }
  }
  long recordCount = -1;
  KVL_FUZZ_CHECK(in.readInt(recordCount));
  KVL_FUZZ_CHECK(recordCount == static_cast<long>(records.size()));
  for (bool c : covered) KVL_FUZZ_CHECK(c);
}

}  // namespace kvl::fuzz
