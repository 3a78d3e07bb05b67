// AreaRecord and the .BBS area file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvl {

class TextReader;

inline constexpr int MaxAreas = 1000;

// An area record's state: Defined for an area of the board (a line of the
// area file, a conference of the packet), None for a number that has a
// record but no area. HasStored and HasNew are the importer's own bits,
// never stored.
namespace AreaState {
inline constexpr std::uint8_t None = 0, Defined = 0x01;
inline constexpr std::uint8_t HasStored = 0x04, HasNew = 0x08;
}  // namespace AreaState

struct AreaRecord {
  std::uint8_t state = 0;
  std::string name;
  std::int32_t firstIndex = 0;
  std::int32_t totalCount = 0;
  std::int32_t unreadCount = 0;
  std::int32_t personalCount = 0;
  std::int32_t markedCount = 0;
};

// A number of the area file in the range of the record's fields.
std::int32_t areaFieldValue(long v);

// Up to MaxAreas areas, each with a number 0-MaxAreaNumber (the index
// record's signed 16-bit area), kept in ascending number order. Boards
// number their conferences sparsely (1001, 1002, 2001 ...), so a record is
// held only for a number that was added. Adding moves later records:
// a pointer or reference into the table holds until the next add.
inline constexpr int MaxAreaNumber = 32767;

class AreaTable {
 public:
  struct Entry {
    int number;  // not to be changed through an iteration
    AreaRecord record;
  };

  // The table's room for MaxAreas records, taken at once.
  void reserve() { entries_.reserve(MaxAreas); }

  AreaRecord* find(int number);
  const AreaRecord* find(int number) const;
  // The number's record, a new empty one when it had none; nullptr for a
  // number outside 0-MaxAreaNumber or a new one when the table is full.
  AreaRecord* add(int number);
  // add() for a number known to fit; throws std::out_of_range otherwise.
  AreaRecord& operator[](int number);

  bool full() const { return static_cast<int>(entries_.size()) >= MaxAreas; }
  int size() const { return static_cast<int>(entries_.size()); }

  // Present areas in ascending number.
  std::vector<Entry>::iterator begin() { return entries_.begin(); }
  std::vector<Entry>::iterator end() { return entries_.end(); }
  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }

 private:
  std::vector<Entry> entries_;
};

inline AreaTable makeAreaTable() {
  AreaTable table;
  table.reserve();
  return table;
}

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
// outside 0-MaxAreaNumber, or a new one past MaxAreas areas, is skipped;
// any other makes its area present with state 1, the numbers it has
// (limited to the 32-bit range; one that cannot be read leaves its field as
// the table held it before, 0 for an area it did not hold) and at most 25
// characters of its name. Areas without a line are no longer held.
bool readAreaFileForReader(std::string_view bbsId, AreaTable& areas);

// The importer's rule: only the numbers are taken (names come from the
// control file). A line without all six numbers, or the file ending within
// one, makes the file damaged and ends the reading; a line for an area
// the table does not hold (not named by the control file) is dropped. An area that is Defined and gets a
// totalCount above 0 becomes HasStored.
struct ImporterAreaRead {
  bool damaged = false;
  // The last line; when the file is damaged or that line cannot be read,
  // the whole records of DATA/<bbsId>.IND (0 without one).
  long recordCount = 0;
};
bool readAreaFileForImporter(std::string_view bbsId, AreaTable& areas, ImporterAreaRead& result);

}  // namespace kvl
