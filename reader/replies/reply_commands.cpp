// F5, Ins and Shift-F5 of the reading loop: replies into the store.
#include <algorithm>
#include <optional>

#include "common/bbs_id.h"
#include "common/body_lines.h"
#include "common/reply_store.h"
#include "platform/file_io.h"
#include "platform/safe_replace.h"
#include "platform/stop_request.h"
#include "reader/commands.h"
#include "reader/line_wrap.h"
#include "reader/replies/current_text.h"
#include "reader/replies/replies.h"
#include "reader/session.h"
#include "reader/write_failure.h"

namespace kvl {

namespace {

constexpr std::size_t QuoteWidth = 78;
constexpr std::size_t ReferenceWidth = 8;

// The quote: every line but the kludge and long-header lines, each broken
// as the viewer breaks it but at the quote's width, ">" before every row;
// an empty line stays empty. Tabs are blanks, as the viewer shows them.
std::string quoteText(const std::vector<std::string>& lines) {
  std::string out;
  KludgeFilter filter;
  for (const std::string& stored : lines) {
    if (filter.classify(stored) != BodyLine::Text) continue;
    std::string line = stored;
    expandTabs(line);
    if (!line.empty()) {
      forEachRow(line, QuoteWidth, [&](std::size_t start, std::size_t n) {
        out += '>';
        out.append(line, start, n);
        out += "\r\n";
      });
    } else {
      out += "\r\n";
    }
  }
  return out;
}

// The full sender and subject a message carries in long-header lines at
// the top of its text, as the QWKE lines a reply sends them in: "To: " for
// the sender (the reply goes to them), then "Subject: ".
std::string fullHeaderLines(const std::vector<std::string>& lines) {
  std::optional<std::string> to, subject;
  KludgeFilter filter;
  for (const std::string& line : lines) {
    const BodyLine kind = filter.classify(line);
    if (kind == BodyLine::Text) break;
    if (kind != BodyLine::LongHeader) continue;
    if (auto v = longHeaderValue(LongHeader::From, line)) to = std::string(*v);
    if (auto v = longHeaderValue(LongHeader::Subject, line)) subject = std::string(*v);
  }
  std::string out;
  if (to) out += qwkeHeaderLine(LongHeader::To, *to) + "\r\n";
  if (subject) out += qwkeHeaderLine(LongHeader::Subject, *subject) + "\r\n";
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
    if (e.record.state != AreaState::None) return static_cast<std::int16_t>(e.number);
  return 0;
}

// F10 took a reply into the table: the index is written at once, so that
// no later failure can lose it; when it cannot be, the table keeps the
// reply and the board's closing tries again.
void accepted(ReaderSession& session) {
  session.replyCount = usedSlots(session.replyTable);
  if (!saveReplyIndex(session)) noteReplyIndexKept(session);
}

// Esc on a new reply: the user dropped it, so its text goes too. Left on
// disk with no record naming it, the next opening would take it for a
// reply whose index was lost and offer it for sending. A stop is no such
// choice: what the editor wrote stays, to be offered at the next opening.
void abandoned(ReaderSession& session, int slot) {
  if (!stopRequested()) removeFile(replyTextFile(session, slot));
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
  // The full values stand at the top, visible in the editor; the composer
  // takes out the one whose field the user changes.
  if (!replaceFile(path, fullHeaderLines(text.lines) + quoteText(text.lines))) {
    removeFile(path);
    noteWriteFailure(session, path);
  }

  if (composeReply(session, slot, (message->flags & MessageFlag::Private) != 0) != ComposeResult::Accepted) {
    abandoned(session, slot);
    return false;
  }
  accepted(session);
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
    accepted(session);
  else
    abandoned(session, slot);
}

void editReply(ReaderSession& session) {
  if (!isValidBbsId(session.currentBbsId)) return;
  int slot = pickReply(session);
  if (slot < 0) return;
  const ReplyEntry& entry = session.replyTable[static_cast<std::size_t>(slot)];
  if (composeReply(session, slot, (entry.flags & ReplyFlag::Private) != 0) == ComposeResult::Accepted) accepted(session);
}

}  // namespace kvl
