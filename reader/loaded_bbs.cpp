#include "reader/loaded_bbs.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/bbs_id.h"
#include "platform/file_io.h"
#include "platform/mapped_file.h"

#include "common/board_recovery.h"
#include "reader/message_list.h"
#include "reader/session.h"

namespace kvl {

LoadAreasResult loadAreas(ReaderSession& session) {
  if (!readAreaFileForReader(session.currentBbsId, session.areas)) return LoadAreasResult::Unreadable;
  return LoadAreasResult::Loaded;
}

namespace {

// A board this large is decoded on several threads: its table is about
// 100 bytes an entry, and taking in and filling 100 MB of fresh memory on
// one thread costs several times reading the index.
constexpr std::size_t ParallelFrom = std::size_t(1) << 16;
constexpr unsigned MaxLoadThreads = 8;

// Asks the kernel to map the index's pages of [begin, end) now, on the
// calling thread, in one call rather than a fault per few pages.
void populate(const void* begin, const void* end) {
#ifdef MADV_POPULATE_READ
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(begin) & ~(page - 1);
  const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(end);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_READ);
#else
  (void)begin, (void)end;
#endif
}

// Entries [64 * firstWord, 64 * endWord) (the last ends at the count)
// decoded from their records, with their finder words; true when one of
// them has an area numbered 1000 or more.
bool decodeWords(const unsigned char* records, MessageList& list, std::size_t firstWord, std::size_t endWord) {
  const std::size_t count = list.entries.size();
  const std::size_t end = std::min(count, endWord * 64);
  bool anyWideArea = false;
  populate(records + firstWord * 64 * IndexRecordSize, records + end * IndexRecordSize);
  // A word's bits are taken while its 64 entries are still in the cache.
  for (std::size_t word = firstWord; word < endWord; ++word) {
    for (std::size_t i = word * 64; i < std::min(end, word * 64 + 64); ++i) {
      MessageEntry& e = list.entries[i];
      decodeIndexRecord(records + i * IndexRecordSize, e);
      anyWideArea |= e.area >= 1000;
    }
    list.finder.buildWords(list.entries.data(), word, word + 1);
  }
  return anyWideArea;
}

}  // namespace

LoadIndexResult loadIndex(const std::string& bbsId, MessageList& list) {
  // One read of the whole file (mapped), decoded into a table of the
  // size it needs.
  MappedFile in;
  if (!in.open(boardFilePath(bbsId, BoardFile::Index), false, true)) {
    list.entries.clear();
    list.setLoaded(0);
    return LoadIndexResult::Unreadable;
  }
  const std::string_view bytes = in.bytes();
  const std::size_t count =
      std::min(bytes.size() / IndexRecordSize, static_cast<std::size_t>(MaxMessages));
  // Every whole record is kept, also one without body lines: dropping it
  // would leave its area's counters and run out of step with the index.
  list.entries.clear();
  list.entries.shrink_to_fit();
  list.entries.reserve(count);
  askForLargePages(list.entries.data(), count * sizeof(MessageEntry));
  const auto* records = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t words = (count + 63) / 64;
  const unsigned threads =
      count >= ParallelFrom ? std::clamp(std::thread::hardware_concurrency(), 1u, MaxLoadThreads) : 1;
  // Thread t's slice: whole words of the finder, so no two write one word.
  const std::size_t perThread = (words + threads - 1) / threads;
  auto firstWord = [&](unsigned t) { return std::min(words, t * perThread); };
  auto endWord = [&](unsigned t) { return std::min(words, firstWord(t) + perThread); };
  // Each thread writes its own slice of the table whole, taking in its
  // fresh pages as it goes: nothing writes the table before.
  {
    TableFill fill;
    list.entries.resize(count);
  }
  list.finder.reset(static_cast<int>(count));
  std::vector<char> wide(threads, 0);
  auto decodeSlice = [&](unsigned t) { wide[t] = decodeWords(records, list, firstWord(t), endWord(t)); };
  std::vector<std::thread> others;
  for (unsigned t = 1; t < threads; ++t) {
    try {
      others.emplace_back(decodeSlice, t);
    } catch (const std::system_error&) {
      decodeSlice(t);  // no thread to be had: this one does it
    }
  }
  decodeSlice(0);
  for (std::thread& other : others) other.join();
  list.setLoaded(static_cast<int>(count), std::find(wide.begin(), wide.end(), 1) != wide.end());
  return LoadIndexResult::Loaded;
}

namespace {
// True when the board's .IND and .BBS hold exactly these bytes.
bool sameAsStored(const std::string& bbsId, std::string_view index, std::string_view areaFile) {
  MappedFile stored;
  if (!stored.open(boardFilePath(bbsId, BoardFile::Index), false, true) || stored.bytes() != index) return false;
  std::string storedAreas;
  return readWholeFile(boardFilePath(bbsId, BoardFile::Areas), storedAreas) && storedAreas == areaFile;
}
}  // namespace

WriteBackResult writeBack(ReaderSession& session) {
  std::string index;
  index.reserve(static_cast<std::size_t>(session.messageCount) * IndexRecordSize);
  long written = 0;
  int previousArea = -1;
  bool anyWritten = false;  // so that a damaged area number of -1 still starts a run
  unsigned char record[IndexRecordSize];
  // Each area's run is counted from what is written, and an area with
  // records gets its line: a hand-damaged .BBS (a negative count, a missing
  // line) would otherwise make the next import drop the area's messages.
  // For a sound base the counts are the same as the counter rule keeps.
  // An area that had no line holds no loaded counters (only what an earlier
  // board left and this one's reading changed): all of its counters come
  // from its written records.
  for (AreaTable::Entry& e : session.areas) e.record.totalCount = 0;
  std::vector<bool> counted(MaxAreaNumber + 1, false);
  for (int i = 0; i < session.messageCount; ++i) {
    MessageEntry& e = session.messages[static_cast<std::size_t>(i)];
    if (!(e.flags & MessageFlag::Present)) continue;
    // Also the record areaOf finds: nothing below adds to the table.
    AreaRecord* a = session.areas.add(e.area);
    if (a) {
      const std::size_t k = static_cast<std::size_t>(e.area);
      if (a->state == AreaState::None) {
        a->state = AreaState::Defined;
        a->name.clear();
        a->unreadCount = a->personalCount = a->markedCount = 0;
        counted[k] = true;
      }
      if (a->totalCount < INT32_MAX) ++a->totalCount;
      if (counted[k]) {
        if (!(e.flags & MessageFlag::Read) && a->unreadCount < INT32_MAX) ++a->unreadCount;
        if ((e.flags & MessageFlag::Personal) && a->personalCount < INT32_MAX) ++a->personalCount;
        if ((e.flags & MessageFlag::MarkF7) && a->markedCount < INT32_MAX) ++a->markedCount;
      }
    }
    if (!anyWritten || e.area != previousArea) {
      if (a) a->firstIndex = areaFieldValue(written);
      e.flags |= MessageFlag::FirstInArea;
    } else {
      e.flags &= static_cast<std::uint8_t>(~MessageFlag::FirstInArea);
    }
    previousArea = e.area;
    anyWritten = true;
    encodeIndexRecord(e, record);
    index.append(reinterpret_cast<const char*>(record), IndexRecordSize);
    ++written;
  }

  // N is the number of area lines written, which is the count read unless
  // the loaded file had lines that could not be used.
  long areaCount = 0;
  for (const AreaTable::Entry& a : session.areas)
    if (a.record.state != AreaState::None) ++areaCount;

  const std::string areaFile = formatAreaFile(areaCount, session.areas, written);
  // Nothing changed: the files stay as they are.
  if (sameAsStored(session.currentBbsId, index, areaFile)) return WriteBackResult::Written;
  switch (replaceIndexAndAreaFile(session.currentBbsId, index, areaFile)) {
    case BoardWrite::Done: return WriteBackResult::Written;
    case BoardWrite::AreaFileFailed: return WriteBackResult::AreaFileNotWritten;
    case BoardWrite::IndexFailed:
    case BoardWrite::CommitFailed: return WriteBackResult::IndexNotWritten;
  }
  return WriteBackResult::IndexNotWritten;
}

AreaRecord* areaOf(ReaderSession& session, const MessageEntry& entry) {
  return session.areas.find(entry.area);
}

void markRead(ReaderSession& session, MessageEntry& entry) {
  if (entry.flags & MessageFlag::Read) return;
  entry.flags |= MessageFlag::Read;
  session.flagsChanged(entry);
  if (AreaRecord* a = areaOf(session, entry)) --a->unreadCount;
}

void toggleMarkF7(ReaderSession& session, MessageEntry& entry) {
  // A deleted message (still current after Del on the last one, or reached
  // by + or F4) is not written back, so its mark must not be counted.
  AreaRecord* a = (entry.flags & MessageFlag::Present) ? areaOf(session, entry) : nullptr;
  if (entry.flags & MessageFlag::MarkF7) {
    entry.flags &= static_cast<std::uint8_t>(~MessageFlag::MarkF7);
    if (a) --a->markedCount;
  } else {
    entry.flags |= MessageFlag::MarkF7;
    if (a) ++a->markedCount;
  }
}

void deleteShown(ReaderSession& session, MessageEntry& entry) {
  if (!(entry.flags & MessageFlag::Present)) return;
  AreaRecord* a = areaOf(session, entry);
  if (a) {
    if (entry.flags & MessageFlag::MarkF7) --a->markedCount;
    if (entry.flags & MessageFlag::Personal) --a->personalCount;
    --a->totalCount;
  }
  entry.flags = static_cast<std::uint8_t>(MessageFlag::Read | (entry.flags & MessageFlag::FirstInArea));
  session.flagsChanged(entry);
}

}  // namespace kvl
