// Commands the reading loop runs that open their own dialogs.
#pragma once

#include <string>

namespace kvl {

struct ReaderSession;

// Reply store: opened after the board's areas are loaded, closed after the
// board was written back.
void openReplyStore(ReaderSession& session);
void closeReplyStore(ReaderSession& session);

// F5; true when the reply was saved (the loop then marks the message Replied).
bool replyToMessage(ReaderSession& session);
// Ins
void newMessage(ReaderSession& session);
// Shift-F5
void editReply(ReaderSession& session);
// F1
void showHelp(ReaderSession& session, const std::string& fileName);
// F9
void saveMessage(ReaderSession& session);

}  // namespace kvl
