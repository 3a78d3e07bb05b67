// The open board's area and message tables: loading, the counter rule and
// the write-back to DATA/.
#pragma once

#include <string>

#include "common/area_file.h"
#include "common/message_entry.h"

namespace kvl {

struct ReaderSession;
class MessageList;

// DATA/<currentBbsId>.BBS into session.areas. 0, or 3 when the file cannot
// be opened or its area count is not above 0.
int loadAreas(ReaderSession& session);

// DATA/<bbsId>.IND into the list's table; the position goes to the start.
// 0, or 2 when the file cannot be opened (the table is then empty).
int loadIndex(const std::string& bbsId, MessageList& list);

// Writes the present entries to DATA/<currentBbsId>.IND and the areas to
// .BBS, recomputing FirstInArea and every firstIndex from the written order.
// Both files are staged and replace the old ones only when both were
// written: 0, 1 when the .IND could not be written, 3 when the .BBS could
// not (in both cases the old pair stays).
int writeBack(ReaderSession& session);

// The area record an entry counts in; null for an area number outside the
// table.
AreaRecord* areaOf(ReaderSession& session, const MessageEntry& entry);

// Flag changes with their counters.
void markRead(ReaderSession& session, MessageEntry& entry);       // unreadCount - 1 when it was unread
void toggleMarkF7(ReaderSession& session, MessageEntry& entry);   // markedCount +- 1 when present
void deleteShown(ReaderSession& session, MessageEntry& entry);    // Del; nothing when it is not present

}  // namespace kvl
