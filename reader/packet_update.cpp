/*
 * Asks which messages to drop when a board is left and clears their Present flag in the session's
 * message table. The dialog's answer goes straight to the pass over the messages, which also
 * lowers the counters of each message's area. Nothing is written to disk here: closeBoard calls
 * packetUpdate before its write-back.
 */
#include "reader/packet_update.h"

#include "platform/cp437.h"
#include "platform/stop_request.h"
#include "reader/loaded_bbs.h"
#include "reader/session.h"
#include "toolkit/list_box.h"

namespace kvl {

using namespace literals;

UpdateChoice packetUpdateDialog(Screen& screen) {
  // The box: rows 8-17, columns 20-60 of the standard screen, centred on a larger one.
  auto box = [&screen] {
    // Taken anew on each call, so a redraw after a size change centres the box again.
    const int r = screen.rowShift(), c = screen.columnShift();
    screen.openWindow(8 + r, 20 + c, 17 + r, 60 + c, Colour::Cyan);
    screen.setTextColor(Colour::Blue);
    screen.setPosition(2, 5);
    screen.write("Viestipaketin päivitys, poista..."_cp);
    screen.setPosition(8, 3);
    screen.write("Toiminto ei poista käsiteltäväksi tai"_cp);
    screen.setPosition(9, 3);
    screen.write("säilytettäväksi merkittyjä viestejä"_cp);
  };
  box();

  ListBox list(screen);
  list.setup(0, 3, 30);
  list.column = 6;
  list.row = 4;
  list.height = 3;
  // The order must match the values of UpdateChoice, as the chosen row is cast to it: row 1 is
  // AllRead.
  const std::string_view choices[3] = {"poistettavaksi merkityt", "kaikki luetut", "kaikki viestit"};
  for (int i = 0; i < 3; ++i) list.setItem(i, choices[i]);
  list.focus();
  Screen::RedrawScope redraw(screen, [&] {
    box();
    list.draw();
  });
  // Only Enter leaves: Esc too goes to the list.
  const int choice = list.chooseUntilEnter();
  screen.setFullWindow();
  return static_cast<UpdateChoice>(choice);
}

void applyPacketUpdate(ReaderSession& session, UpdateChoice choice) {
  if (choice == UpdateChoice::MarkedOnly) return;
  for (int i = 0; i < session.messageCount; ++i) {
    MessageEntry& e = session.messages[static_cast<std::size_t>(i)];
    // Messages already removed are skipped, so their area is not counted down twice.
    if (!(e.flags & MessageFlag::Present) || (e.flags & (MessageFlag::MarkF7 | MessageFlag::MarkF8))) continue;
    const bool read = (e.flags & MessageFlag::Read) != 0;
    if (choice == UpdateChoice::AllRead && !read) continue;
    e.flags &= static_cast<std::uint8_t>(~MessageFlag::Present);
    session.flagsChanged(e);
    // An unread personal message lowers all three counters, a read one that is not personal only
    // totalCount.
    if (AreaRecord* a = areaOf(session, e)) {
      --a->totalCount;
      if (e.flags & MessageFlag::Personal) --a->personalCount;
      if (!read) --a->unreadCount;
    }
  }
}

void packetUpdate(ReaderSession& session) {
  // After a stop only the messages deleted with Del leave the index.
  if (stopRequested()) return applyPacketUpdate(session, UpdateChoice::MarkedOnly);
  applyPacketUpdate(session, packetUpdateDialog(session.screen));
}

}  // namespace kvl
