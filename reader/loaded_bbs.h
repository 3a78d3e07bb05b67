// The open board's area and message tables: loading, the counter rule and
// the write-back to DATA/.
#pragma once

#include <string>

#include "common/area_file.h"
#include "common/message_entry.h"

namespace kvl {

struct ReaderSession;
class MessageList;

enum class LoadAreasResult { Loaded = 0, Unreadable = 3 };
// DATA/<currentBbsId>.BBS into session.areas; Unreadable when the file
// cannot be opened or its area count is not above 0.
LoadAreasResult loadAreas(ReaderSession& session);

// DATA/<bbsId>.IND into the list's table; the position goes to the start.
// Unreadable when the file cannot be opened (the table is then empty).
enum class LoadIndexResult { Loaded = 0, Unreadable = 2 };
LoadIndexResult loadIndex(const std::string& bbsId, MessageList& list);

// Writes the present entries to DATA/<currentBbsId>.IND and the areas to
// .BBS, recomputing FirstInArea and every firstIndex from the written order.
// Both files are staged and replace the old ones only when both were
// written; when either could not be, the old pair stays.
enum class WriteBackResult { Written = 0, IndexNotWritten = 1, AreaFileNotWritten = 3 };
WriteBackResult writeBack(ReaderSession& session);

// The area record an entry counts in; null for an area number outside the
// table.
AreaRecord* areaOf(ReaderSession& session, const MessageEntry& entry);

// Flag changes with their counters.
void markRead(ReaderSession& session, MessageEntry& entry);       // unreadCount - 1 when it was unread
void toggleMarkF7(ReaderSession& session, MessageEntry& entry);   // markedCount +- 1 when present
void deleteShown(ReaderSession& session, MessageEntry& entry);    // Del; nothing when it is not present

}  // namespace kvl
