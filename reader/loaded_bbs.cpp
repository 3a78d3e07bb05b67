#include "reader/loaded_bbs.h"

#include <vector>

#include "common/board_recovery.h"
#include "reader/message_list.h"
#include "reader/session.h"

namespace kvl {

namespace {
std::int16_t narrow(long v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<std::int16_t>(v);
}
}  // namespace

LoadAreasResult loadAreas(ReaderSession& session) {
  if (!readAreaFileForReader(session.currentBbsId, session.areas)) return LoadAreasResult::Unreadable;
  return LoadAreasResult::Loaded;
}

LoadIndexResult loadIndex(const std::string& bbsId, MessageList& list) {
  IndexReader in;
  if (!openBoardIndex(in, bbsId)) {
    list.setLoaded(0);
    return LoadIndexResult::Unreadable;
  }
  int count = 0;
  // Every whole record is kept, also one without body lines: dropping it
  // would leave its area's counters and run out of step with the index.
  while (count < MaxMessages && in.next(list.entries[static_cast<std::size_t>(count)])) ++count;
  list.setLoaded(count);
  return LoadIndexResult::Loaded;
}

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
      if (a->state == 0) {
        a->state = 1;
        a->name.clear();
        a->unreadCount = a->personalCount = a->markedCount = 0;
        counted[k] = true;
      }
      if (a->totalCount < 32767) ++a->totalCount;
      if (counted[k]) {
        if (!(e.flags & MessageFlag::Read) && a->unreadCount < 32767) ++a->unreadCount;
        if ((e.flags & MessageFlag::Personal) && a->personalCount < 32767) ++a->personalCount;
        if ((e.flags & MessageFlag::MarkF7) && a->markedCount < 32767) ++a->markedCount;
      }
    }
    if (!anyWritten || e.area != previousArea) {
      if (a) a->firstIndex = narrow(written);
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
    if (a.record.state != 0) ++areaCount;

  switch (replaceIndexAndAreaFile(session.currentBbsId, index, formatAreaFile(areaCount, session.areas, written))) {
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
}

}  // namespace kvl
