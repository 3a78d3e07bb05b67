// AreaRecord and the .BBS area file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvl {

class TextReader;

inline constexpr int MaxAreas = 1000;

// Importer-only state bits, never stored.
enum AreaState : std::uint8_t { Defined = 0x01, HasStored = 0x04, HasNew = 0x08 };

struct AreaRecord {
  std::uint8_t state = 0;
  std::string name;
  std::int16_t firstIndex = 0;
  std::int16_t totalCount = 0;
  std::int16_t unreadCount = 0;
  std::int16_t personalCount = 0;
  std::int16_t markedCount = 0;
};

using AreaTable = std::vector<AreaRecord>;  // MaxAreas records, by area number

inline AreaTable makeAreaTable() { return AreaTable(MaxAreas); }

// "k total unread personal marked first name": each number and one blank.
std::string formatAreaLine(int area, const AreaRecord& record);

// The whole file: `areaCount`, two empty lines, a line for every area whose
// state is not 0 in ascending number, and `recordCount`.
std::string formatAreaFile(long areaCount, const AreaTable& table, long recordCount);

// The six numbers of an area line in file order: area number, totalCount,
// unreadCount, personalCount, markedCount, firstIndex.
struct AreaNumbers {
  long value[6] = {0, 0, 0, 0, 0, 0};
  int read = 0;  // how many were read before the stream failed
};
AreaNumbers readAreaNumbers(TextReader& in);

}  // namespace kvl
