#include "reader/replies/current_text.h"

#include "common/bbs_id.h"
#include "common/message_text.h"
#include "reader/message_viewer.h"
#include "reader/session.h"

namespace kvl {

bool readCurrentText(const ReaderSession& session, MessageText& text) {
  text = MessageText{};
  if (session.messageCount <= 0 || session.current < 0 || session.current >= session.messageCount)
    return false;
  if (!isValidBbsId(session.currentBbsId)) return false;
  const MessageEntry& entry = session.messages[static_cast<std::size_t>(session.current)];
  // Read as the viewer reads it; a read error leaves the lines after it empty.
  ReaderBlock block;
  if (readBlockForReader(session.currentBbsId, entry.msgOffset, entry.lineCount, ViewerLines, block) !=
      ReaderBlockRead::Loaded)
    return false;
  text.headerText = block.line1.substr(0, HeaderTextLength);
  text.lines = std::move(block.body);
  return true;
}

}  // namespace kvl
