// Placeholder definitions until the reply, help and save commands land;
// this file is removed when they do.
#include "reader/commands.h"

namespace kvl {

void openReplyStore(ReaderSession&) {}
void closeReplyStore(ReaderSession&) {}
bool replyToMessage(ReaderSession&) { return false; }
void newMessage(ReaderSession&) {}
void editReply(ReaderSession&) {}
void showHelp(ReaderSession&, const std::string&) {}
void saveMessage(ReaderSession&) {}

}  // namespace kvl
