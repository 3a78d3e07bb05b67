// The message list at the top of the reading screen: one row per message of
// the open board, the current one highlighted.
#pragma once

#include <string>
#include <vector>

#include "common/message_entry.h"
#include "reader/message_finder.h"
#include "reader/message_table.h"
#include "toolkit/control.h"
#include "toolkit/keys.h"

namespace kvl {

struct ReaderSession;

class MessageList : public Control {
 public:
  // The table and the position live in the session, where the other
  // commands of the reader find them; the list is their view.
  MessageList(Screen& screen, ReaderSession& session);

  MessageTable& entries;  // messageCount of them
  int& messageCount;
  int& currentIndex;
  MessageFinder& finder;
  int topIndex = 0;        // entry shown in the first row
  int separatorRow = 6;    // screen row of the separator line below the list
  std::string countText = "0";
  // A board with an area numbered 1000 or more: the area column is 6 wide
  // and the sender 18, so a row keeps its 80 columns.
  bool wideAreas = false;

  // After an index load: the count, its text, the area column's width,
  // position at the start.
  void setLoaded(int count);
  // The same when the loader has already built the finder and seen
  // whether an area is numbered 1000 or more.
  void setLoaded(int count, bool anyWideArea);

  // +1 next, -1 previous, +2 page down, -2 page up; ends with draw().
  void move(int step);

  void draw() override;
  void handleKey(KeyCode key) override;

  MessageEntry* current() { return messageCount > 0 ? &entries[static_cast<std::size_t>(currentIndex)] : nullptr; }

 private:
  void drawRow(int firstColumn, const MessageEntry& entry);
};

// Text colour of an area's row parts: by area number modulo 4.
int areaColour(int area);

}  // namespace kvl
