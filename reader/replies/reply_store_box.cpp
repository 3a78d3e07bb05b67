// Opening and closing the reply store of a board, the found-packet box and
// the full-table warning.
#include <algorithm>

#include "common/bbs_id.h"
#include "common/reply_store.h"
#include "platform/cp437.h"
#include "platform/dir_search.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/safe_replace.h"
#include "platform/text_reader.h"
#include "reader/commands.h"
#include "reader/replies/replies.h"
#include "reader/session.h"
#include "reader/write_failure.h"
#include "toolkit/list_box.h"
#include "toolkit/screen.h"
#include "toolkit/text_viewer.h"

namespace kvl {

using namespace kvl::literals;

namespace {

constexpr int BoxRecords = 6;
constexpr int PreviewLines = 6;
constexpr std::size_t PreviewWidth = 54;

}  // namespace

std::string replyTextFile(const ReaderSession& session, int slot) {
  if (!isValidBbsId(session.currentBbsId) || slot < 0 || slot >= MaxReplies) return {};
  return replyTextPath(session.currentBbsId, slot);
}

int findFreeSlot(const ReaderSession& session) {
  for (int slot = 0; slot < MaxReplies; ++slot)
    if (session.replyTable[static_cast<std::size_t>(slot)].flags == 0) return slot;
  return -1;
}

void showFullTableWarning(ReaderSession& session) {
  Screen& screen = session.screen;
  auto box = [&screen] {
    const std::string blank(32, ' ');
    const int r = screen.rowShift(), c = screen.columnShift();
    screen.setFullWindow();
    screen.setBackground(Colour::Red);
    screen.setTextColor(Colour::Yellow);
    screen.setPosition(11 + r, 22 + c);
    screen.write(blank);
    screen.setPosition(12 + r, 22 + c);
    screen.write("   Vastausviestejä on jo 100    "_cp.c_str());
    screen.setPosition(13 + r, 22 + c);
    screen.write(blank);
  };
  box();
  Screen::RedrawScope redraw(screen, box);
  screen.refuseKey();
  screen.readKey();
}

FoundPacketAnswer showFoundPacketBox(ReaderSession& session) {
  Screen& screen = session.screen;
  std::vector<ReplyRecord> records = readReplyRecords(replyIndexPath(session.currentBbsId));

  // The first reply's opening lines, read once.
  std::vector<std::string> preview;
  if (!records.empty() && records.front().slot >= 0) {
    TextReader text;
    if (text.open(replyTextPath(session.currentBbsId, static_cast<int>(records.front().slot)))) {
      for (int i = 0; i < PreviewLines && text.good(); ++i) {
        std::string line = text.readLine(255);
        if (!text.good() && line.empty()) break;
        if (line.size() > PreviewWidth) line.resize(PreviewWidth);
        preview.push_back(std::move(line));
      }
    }
  }

  // Rows 3-23, columns 12-68 of the standard screen, centred on a larger one.
  auto box = [&] {
    screen.openWindow(3 + screen.rowShift(), 12 + screen.columnShift(), 23 + screen.rowShift(),
                      68 + screen.columnShift(), Colour::Green);
    screen.setTextColor(Colour::Magenta);
    screen.setPosition(2, 17);
    screen.write("Löytynyt vastauspaketti:"_cp.c_str());

    // Texts from files go out one cell per byte: a stray CR or LF in them
    // must not move the cursor within the box.
    screen.setTextColor(Colour::White);
    int shown = std::min<int>(static_cast<int>(records.size()), BoxRecords);
    for (int i = 0; i < shown; ++i) {
      screen.setPosition(4 + i, 2);
      screen.writeClipped(records[static_cast<std::size_t>(i)].to);
      screen.setPosition(4 + i, 30);
      screen.writeClipped(records[static_cast<std::size_t>(i)].subject);
    }
    for (std::size_t i = 0; i < preview.size(); ++i) {
      screen.setTextColor(quoteColour(preview[i]));
      screen.setPosition(11 + static_cast<int>(i), 2);
      screen.writeClipped(preview[i]);
    }
  };
  box();

  ListBox list(screen);
  list.setItem(0, "Vastauspakettia ei ole vielä lähetetty"_cp.c_str());
  list.setItem(1, "Vastauspaketti on jo lähetetty"_cp.c_str());
  list.column = 4;
  list.row = 19;
  list.height = 2;
  list.setup(0, 2, 50);
  list.focus();
  Screen::RedrawScope redraw(screen, [&] {
    box();
    list.draw();
  });
  // A stop keeps the replies: the packet counts as not yet sent.
  const int choice = list.chooseUntilEnter();
  screen.setFullWindow();
  return choice == 1 ? FoundPacketAnswer::AlreadySent : FoundPacketAnswer::NotYetSent;
}

bool saveReplyIndex(ReaderSession& session) {
  if (!isValidBbsId(session.currentBbsId) || usedSlots(session.replyTable) == 0) return true;
  return writeReplyIndex(session.currentBbsId, session.replyTable);
}

void noteReplyIndexKept(ReaderSession& session) {
  noteWriteFailure(session, replyIndexPath(session.currentBbsId),
                   "Uusi yritys, kun poistut BBS:ltä"_cp);
}

namespace {
// The area a recovered text is posted in: the board's first.
std::int16_t firstArea(const ReaderSession& session) {
  for (const AreaTable::Entry& e : session.areas)
    if (e.record.state != 0) return static_cast<std::int16_t>(e.number);
  return 0;
}

// Reply texts whose index record was never written (the write failed, or
// the reader was stopped first) become new messages in their own slots,
// their text kept; the index is written with them at once.
void takeUnnamedTexts(ReaderSession& session) {
  const std::vector<int> slots = unnamedReplyTexts(session.currentBbsId, session.replyTable);
  if (slots.empty()) return;
  for (int slot : slots) {
    ReplyEntry& e = session.replyTable[static_cast<std::size_t>(slot)];
    e.flags = ReplyFlag::Saved;
    e.to = "ALL";
    e.subject.clear();
    e.reference = std::string(8, ' ');
    e.reserved = 0;
    e.area = firstArea(session);
  }
  session.replyCount = usedSlots(session.replyTable);
  if (!saveReplyIndex(session)) {
    noteReplyIndexKept(session);
    return;
  }
  session.note.show("Tallentamaton vastaus löytyi: uusi viesti, paikka "_cp.str() + std::to_string(slots.front()) +
                    (slots.size() > 1 ? " (" + std::to_string(slots.size()) + " kpl)" : std::string()) +
                    ", muokkaa: Shift-F5"_cp.str());
}
}  // namespace

void openReplyStore(ReaderSession& session) {
  session.replyTable = ReplyTable{};
  session.replyCount = 0;
  if (!isValidBbsId(session.currentBbsId)) return;
  const std::string index = replyIndexPath(session.currentBbsId);
  bool found = false;
  {
    TextReader probe;
    found = probe.open(index);
  }
  if (found) {
    if (showFoundPacketBox(session) == FoundPacketAnswer::AlreadySent)
      removeReplyStore(session.currentBbsId);
    else
      session.replyCount = loadReplyTable(index, session.replyTable);
  }
  takeUnnamedTexts(session);
}

void closeReplyStore(ReaderSession& session) {
  session.replyCount = usedSlots(session.replyTable);
  // Left without the index, the texts stay and are offered again at the
  // next opening of the board.
  while (!saveReplyIndex(session) && askToRetryWrite(session, replyIndexPath(session.currentBbsId))) {
  }
  session.replyTable = ReplyTable{};
  session.replyCount = 0;
}

}  // namespace kvl
