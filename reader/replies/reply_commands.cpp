// F5, Ins and Shift-F5 of the reading loop: replies into the store.
#include <algorithm>

#include "common/bbs_id.h"
#include "common/reply_store.h"
#include "platform/file_io.h"
#include "platform/safe_replace.h"
#include "reader/commands.h"
#include "reader/replies/current_text.h"
#include "reader/replies/replies.h"
#include "reader/session.h"

namespace kvl {

namespace {

constexpr std::size_t QuoteWidth = 78;
constexpr std::size_t ReferenceWidth = 8;

std::string quoteText(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    if (!line.empty()) {
      out += '>';
      out.append(line, 0, QuoteWidth);
    }
    out += "\r\n";
  }
  return out;
}

// A slot for a new reply, or -1 after the full-table warning.
int takeFreeSlot(ReaderSession& session) {
  int slot = findFreeSlot(session);
  if (slot < 0) showFullTableWarning(session);
  return slot;
}

// The area a new message is posted in: the one being read.
std::int16_t areaBeingRead(const ReaderSession& session) {
  if (session.messageCount > 0 && session.current >= 0 && session.current < session.messageCount)
    return session.messages[static_cast<std::size_t>(session.current)].area;
  for (const AreaTable::Entry& e : session.areas)
    if (e.record.state != 0) return static_cast<std::int16_t>(e.number);
  return 0;
}

}  // namespace

bool replyToMessage(ReaderSession& session) {
  MessageEntry* message = session.currentMessage();
  if (!message || !isValidBbsId(session.currentBbsId)) return false;
  int slot = takeFreeSlot(session);
  if (slot < 0) return false;

  MessageText text;
  readCurrentText(session, text);
  ReplyEntry& entry = session.replyTable[static_cast<std::size_t>(slot)];
  entry.flags = 0;
  entry.reserved = 0;
  entry.area = message->area;
  entry.to = std::string(fieldText(message->from));
  entry.subject = std::string(fieldText(message->subject));
  entry.reference = text.headerText.substr(0, ReferenceWidth);
  entry.reference.resize(ReferenceWidth, ' ');

  // A quote that cannot be written must not leave an older slot's text behind.
  const std::string path = replyTextFile(session, slot);
  if (!replaceFile(path, quoteText(text.lines))) removeFile(path);

  if (composeReply(session, slot, (message->flags & MessageFlag::Private) != 0) != ComposeResult::Accepted) return false;
  session.replyCount = usedSlots(session.replyTable);
  return true;
}

void newMessage(ReaderSession& session) {
  if (!isValidBbsId(session.currentBbsId)) return;
  int slot = takeFreeSlot(session);
  if (slot < 0) return;
  removeFile(replyTextFile(session, slot));

  ReplyEntry& entry = session.replyTable[static_cast<std::size_t>(slot)];
  entry.flags = 0;
  entry.reserved = 0;
  entry.area = areaBeingRead(session);
  entry.to = "ALL";
  entry.subject.clear();
  entry.reference = std::string(ReferenceWidth, ' ');
  if (composeReply(session, slot, false) == ComposeResult::Accepted)
    session.replyCount = usedSlots(session.replyTable);
}

void editReply(ReaderSession& session) {
  if (!isValidBbsId(session.currentBbsId)) return;
  int slot = pickReply(session);
  if (slot < 0) return;
  const ReplyEntry& entry = session.replyTable[static_cast<std::size_t>(slot)];
  composeReply(session, slot, (entry.flags & ReplyFlag::Private) != 0);
}

}  // namespace kvl
