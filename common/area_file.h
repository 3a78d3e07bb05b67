// AreaRecord and the .BBS area file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvl {

class TextReader;

inline constexpr int MaxAreas = 1000;

// Importer-only state bits, never stored.
namespace AreaState {
inline constexpr std::uint8_t Defined = 0x01, HasStored = 0x04, HasNew = 0x08;
}  // namespace AreaState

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

// The names of every DATA/*.BBS ("X.BBS") in the directory search's order,
// and the board identifier such a name gives (not checked).
std::vector<std::string> findAreaFiles();
std::string areaFileBbsId(std::string_view fileName);

// Reading DATA/<bbsId>.BBS. The importer and the reader treat a damaged file
// each by their own rule; both are false when the file cannot be opened.

// The reader's rule. Also false (the table untouched) when the area count
// cannot be read or is not above 0. Otherwise every state is cleared, and up
// to that many lines are read: a line whose area number is missing or
// outside the table is skipped; any other sets its area's state to 1, the
// numbers it has (limited to the 16-bit range; one that cannot be read
// leaves its field as it was) and at most 25 characters of its name.
bool readAreaFileForReader(std::string_view bbsId, AreaTable& areas);

// The importer's rule: only the numbers are taken (names come from the
// control file). A line without all six numbers, or the file ending within
// one, makes the file damaged and ends the reading; a line for an area
// outside the table is dropped. An area that is Defined and gets a
// totalCount above 0 becomes HasStored.
struct ImporterAreaRead {
  bool damaged = false;
  // The last line; when the file is damaged or that line cannot be read,
  // the whole records of DATA/<bbsId>.IND (0 without one).
  long recordCount = 0;
};
bool readAreaFileForImporter(std::string_view bbsId, AreaTable& areas, ImporterAreaRead& result);

}  // namespace kvl
