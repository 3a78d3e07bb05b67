/*
 * Turns the area file into an AreaTable and back. The table is a vector sorted by area number, and
 * its lookups and inserts all go through one binary search. The two format functions write the
 * file; both readers take its lines apart with readAreaNumbers and limit the values with
 * areaFieldValue. The reader's version builds a fresh table and swaps it in at the end, while the
 * importer's updates records already in the caller's table.
 */
#include "area_file.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "bbs_id.h"
#include "message_entry.h"
#include "platform/dir_search.h"
#include "platform/text_reader.h"

namespace kvl {

namespace {
// Gives the first entry whose number is not below the one sought: with 1, 5 and 9 held, 6 gives
// the entry of 9. Callers must therefore test for both the end and an equal number.
template <typename Entries>
auto lowerBound(Entries& entries, int number) {
  return std::lower_bound(entries.begin(), entries.end(), number,
                          [](const AreaTable::Entry& e, int n) { return e.number < n; });
}
}  // namespace

AreaRecord* AreaTable::find(int number) {
  auto it = lowerBound(entries_, number);
  return it != entries_.end() && it->number == number ? &it->record : nullptr;
}

const AreaRecord* AreaTable::find(int number) const {
  auto it = lowerBound(entries_, number);
  return it != entries_.end() && it->number == number ? &it->record : nullptr;
}

AreaRecord* AreaTable::add(int number) {
  if (number < 0 || number > MaxAreaNumber) return nullptr;
  auto it = lowerBound(entries_, number);
  if (it != entries_.end() && it->number == number) return &it->record;
  // Tested after the lookup, so a full table still hands out the records it holds.
  if (full()) return nullptr;
  return &entries_.insert(it, Entry{number, AreaRecord{}})->record;
}

AreaRecord& AreaTable::operator[](int number) {
  AreaRecord* r = add(number);
  if (!r) throw std::out_of_range("area " + std::to_string(number));
  return *r;
}

// For example "7 120 3 1 0 450 Main". The order must match the one readAreaNumbers expects, and
// the blank before the name is the one readAreaFileForReader cuts off.
std::string formatAreaLine(int area, const AreaRecord& r) {
  std::string line;
  for (long v : {static_cast<long>(area), static_cast<long>(r.totalCount), static_cast<long>(r.unreadCount),
                 static_cast<long>(r.personalCount), static_cast<long>(r.markedCount),
                 static_cast<long>(r.firstIndex)}) {
    line += std::to_string(v);
    line += ' ';
  }
  line += r.name;
  return line;
}

// The area count is written as given, not counted here; it has to equal the lines written, since
// both readers use it as their line count.
std::string formatAreaFile(long areaCount, const AreaTable& table, long recordCount) {
  std::string out = std::to_string(areaCount) + "\r\n\r\n\r\n";
  for (const AreaTable::Entry& e : table) {
    if (e.record.state == AreaState::None) continue;
    out += formatAreaLine(e.number, e.record);
    out += "\r\n";
  }
  out += std::to_string(recordCount) + "\r\n";
  return out;
}

AreaNumbers readAreaNumbers(TextReader& in) {
  AreaNumbers n;
  while (n.read < 6 && in.readInt(n.value[n.read])) ++n.read;
  return n;
}

namespace {
constexpr std::size_t ReaderNameLength = 25;
constexpr std::size_t ReaderLineLimit = 79;
constexpr std::size_t ImporterLineLimit = 255;

std::string areaFilePath(std::string_view bbsId) { return boardFilePath(bbsId, BoardFile::Areas); }

}  // namespace

// Where long has 64 bits, 3000000000 becomes 2147483647 instead of wrapping to a negative count.
std::int32_t areaFieldValue(long v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

std::vector<std::string> findAreaFiles() { return findFiles(DataDir, "*.BBS"); }

std::string areaFileBbsId(std::string_view fileName) {
  return std::string(fileName.substr(0, fileName.size() - 4));
}

bool readAreaFileForReader(std::string_view bbsId, AreaTable& areas) {
  TextReader in;
  if (!in.open(areaFilePath(bbsId))) return false;
  long n = 0;
  if (!in.readInt(n)) return false;
  in.readLine(ReaderLineLimit);
  in.readLine(ReaderLineLimit);
  if (!in.good() || n <= 0) return false;

  // A fresh table, so that areas of an earlier board take no room.
  AreaTable read = makeAreaTable();
  for (long i = 0; i < n; ++i) {
    // Past the end every further line reads as nothing; a count of millions
    // must not keep the reader spinning on it.
    if (!in.good()) break;
    AreaNumbers v = readAreaNumbers(in);
    // Read before the checks below, so that a skipped line is used up and the next round starts on
    // a new one.
    std::string rest = in.readLine(ReaderLineLimit);
    if (v.read == 0 || v.value[0] < 0 || v.value[0] > MaxAreaNumber) continue;
    const int number = static_cast<int>(v.value[0]);
    // The table grows only by a number it did not hold.
    const int heldBefore = read.size();
    AreaRecord* added = read.add(number);
    if (!added) continue;
    AreaRecord& r = *added;
    // Old values are copied only on a number's first line; a repeated line builds on what the
    // earlier one set.
    if (read.size() != heldBefore)
      if (const AreaRecord* before = areas.find(number)) r = *before;
    std::int32_t* fields[5] = {&r.totalCount, &r.unreadCount, &r.personalCount, &r.markedCount,
                               &r.firstIndex};
    // value[0] is the area number, so the fields start at 1. A line "12 40" has read == 2 and sets
    // only totalCount.
    for (int f = 1; f < v.read; ++f) *fields[f - 1] = areaFieldValue(v.value[f]);
    // Assigned, not or-ed: this drops any importer bits copied from the old record.
    r.state = AreaState::Defined;
    // Skips the blank after the last number. The size test also keeps substr from throwing on an
    // empty rest.
    r.name = rest.size() > 1 ? rest.substr(1, ReaderNameLength) : std::string();
  }
  areas = std::move(read);
  return true;
}

bool readAreaFileForImporter(std::string_view bbsId, AreaTable& areas, ImporterAreaRead& result) {
  result = ImporterAreaRead{};
  TextReader in;
  if (!in.open(areaFilePath(bbsId))) return false;
  long n = 0;
  bool damaged = !in.readInt(n);
  for (long line = 0; !damaged && line < n; ++line) {
    AreaNumbers v = readAreaNumbers(in);
    if (v.read < 6 || !in.good()) {
      damaged = true;
      break;
    }
    in.readLine(ImporterLineLimit);  // the name
    long k = v.value[0];
    // The range is checked while k is still a long, before the cast could cut it down to some
    // other area's number.
    AreaRecord* held = k < 0 || k > MaxAreaNumber ? nullptr : areas.find(static_cast<int>(k));
    if (!held) continue;  // not an area of the packet: dropped
    AreaRecord& r = *held;
    r.totalCount = areaFieldValue(v.value[1]);
    r.unreadCount = areaFieldValue(v.value[2]);
    r.personalCount = areaFieldValue(v.value[3]);
    r.markedCount = areaFieldValue(v.value[4]);
    r.firstIndex = areaFieldValue(v.value[5]);
    if ((r.state & AreaState::Defined) && r.totalCount > 0) r.state |= AreaState::HasStored;
  }
  // Set before the last line is tried: a missing record count alone does not make the file
  // damaged.
  result.damaged = damaged;
  if (damaged || !in.readInt(result.recordCount)) {
    // The last line is lost: count what the stored index really holds.
    IndexReader index;
    result.recordCount = index.open(boardFilePath(bbsId, BoardFile::Index)) ? index.recordCount() : 0;
  }
  return true;
}

}  // namespace kvl
