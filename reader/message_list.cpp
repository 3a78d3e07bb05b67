/*
 * Shows the session's message table as a few coloured rows and moves the current position through
 * it. Loading fills the table first, then setLoaded() puts the position at the start; from there
 * keys become steps for move(), which changes currentIndex and topIndex together and redraws. The
 * count, position and finder are references into the session, so a change made here is seen there
 * at once, and the session must outlive the list.
 */
#include "reader/message_list.h"

#include <algorithm>

#include "reader/screen_text.h"
#include "reader/session.h"

namespace kvl {

namespace {
constexpr int DeletedColour = Colour::LightBlue;
constexpr char Square = '\xfe';
}  // namespace

int areaColour(int area) {
  static constexpr int colours[4] = {Colour::LightCyan, Colour::LightMagenta, Colour::Green, Colour::LightRed};
  // The second modulo keeps the index in 0 to 3 for a negative number too: -1 gives -1, then 3.
  return colours[((area % 4) + 4) % 4];
}

MessageList::MessageList(Screen& s, ReaderSession& session)
    : Control(s), entries(session.messages), messageCount(session.messageCount), currentIndex(session.current),
      finder(session.finder) {
  column = 1;
  row = 1;
  width = 79;
  height = 5;
}

// The entries must be in the table already, as both the scan for wide areas and the finder read
// them.
void MessageList::setLoaded(int count) {
  bool anyWideArea = false;
  for (int i = 0; i < count && !anyWideArea; ++i)
    if (entries[static_cast<std::size_t>(i)].area >= 1000) anyWideArea = true;
  finder.build(entries.data(), count);
  setLoaded(count, anyWideArea);
}

// Leaves the finder as it is, so its bits must already match the entries.
void MessageList::setLoaded(int count, bool anyWideArea) {
  messageCount = count;
  countText = std::to_string(count);
  wideAreas = anyWideArea;
  currentIndex = 0;
  topIndex = 0;
}

void MessageList::move(int step) {
  const int last = messageCount - 1;
  // Stops at the last entry even when that one is deleted, so the index stays inside the table;
  // skipBack does the same at entry 0.
  auto skipForward = [&] {
    while (!(entries[static_cast<std::size_t>(currentIndex)].flags & MessageFlag::Present) && currentIndex < last) ++currentIndex;
  };
  auto skipBack = [&] {
    while (!(entries[static_cast<std::size_t>(currentIndex)].flags & MessageFlag::Present) && currentIndex > 0) --currentIndex;
  };
  auto next = [&] {
    if (currentIndex < last) {
      ++currentIndex;
      skipForward();
    }
    while (currentIndex >= topIndex + height) ++topIndex;
  };
  auto previous = [&] {
    if (currentIndex > 0) {
      --currentIndex;
      skipBack();
    }
    while (currentIndex < topIndex) --topIndex;
  };

  if (messageCount <= 0) {
    currentIndex = 0;
    topIndex = 0;
  } else if (step == 1) {
    next();
  } else if (step == -1) {
    previous();
  } else if (step == 2) {
    // With 12 messages, 5 rows and entry 2 current at the top page, the first page down gives top
    // 5 and current 7, the second top 10 and current 11, held there by the min. The third takes
    // the other branch: top 7, so the last page is full.
    if (topIndex + height < last) {
      topIndex += height;
      currentIndex = std::min(currentIndex + height, last);
      // The page may land on a deleted entry; next() goes on to a present one and pulls topIndex
      // along if needed.
      if (!(entries[static_cast<std::size_t>(currentIndex)].flags & MessageFlag::Present)) next();
    } else {
      currentIndex = last;
      topIndex = std::max(messageCount - height, 0);
    }
  } else if (step == -2) {
    // The current entry is never above topIndex, so with topIndex over height both subtractions
    // stay positive. From top 7 and current 11 this gives 2 and 6; the next page up goes to the
    // start.
    if (topIndex > height) {
      currentIndex -= height;
      topIndex -= height;
      if (!(entries[static_cast<std::size_t>(currentIndex)].flags & MessageFlag::Present)) previous();
    } else {
      currentIndex = 0;
      topIndex = 0;
    }
  }
  draw();
}

void MessageList::handleKey(KeyCode key) {
  if (int step = moveStepForKey(key)) move(step);
}

void MessageList::draw() {
  screen.setBackground(Colour::Blue);
  screen.setTextColor(Colour::White);
  for (int i = 0; i < height; ++i) {
    const int n = topIndex + i;
    screen.setPosition(row + i, column);
    if (n >= 0 && n < messageCount) {
      // drawRow() sets only text colours, so this background holds for the whole row and is put
      // back after it.
      if (n == currentIndex) screen.setBackground(Colour::Magenta);
      drawRow(column, entries[static_cast<std::size_t>(n)]);
      screen.setBackground(Colour::Blue);
    } else {
      screen.setTextColor(Colour::White);
      screen.writeClipped(std::string(static_cast<std::size_t>(width), ' '));
    }
  }
}

// The parts of a row, left to right. A row of an unread message would be
// 81 columns; it is cut at column 80 rather than spill onto the next row.
void MessageList::drawRow(int firstColumn, const MessageEntry& e) {
  const int RowEnd = screen.columns();
  const bool present = (e.flags & MessageFlag::Present) != 0;
  const int colour = present ? areaColour(e.area) : DeletedColour;
  int at = firstColumn;
  std::string text;
  // Writes the collected text in one colour, cut to the columns left, and empties it for the next
  // part. Column RowEnd itself is usable, hence the + 1.
  auto part = [&](int fg) {
    int room = RowEnd - at + 1;
    if (room <= 0) return;
    if (static_cast<int>(text.size()) > room) text.resize(static_cast<std::size_t>(room));
    screen.setTextColor(fg);
    screen.writeClipped(text);
    at += static_cast<int>(text.size());
    text.clear();
  };

  const std::size_t areaDigits = wideAreas ? 5 : 3;
  text = std::to_string(e.area);
  if (text.size() < areaDigits) text.append(areaDigits - text.size(), ' ');
  text += ' ';
  part(colour);
  appendField(text, fieldText(e.date), 5);
  text += ' ';
  part(colour);
  // The sender gives up the two columns that a wide area number takes: 6 + 18 and 4 + 20 are both
  // 24, so the later columns stay in place.
  appendField(text, fieldText(e.from), wideAreas ? 17 : 19);
  text += ' ';
  part(present ? Colour::LightGreen : DeletedColour);
  appendField(text, fieldText(e.to), 19);
  text += ' ';
  part(colour + ((e.flags & MessageFlag::Personal) ? Colour::Blink : 0));
  appendField(text, fieldText(e.subject), 25);
  part(present ? Colour::White : DeletedColour);

  // The mark of an unread message takes two columns and the blank of a read one takes one, which
  // moves the marks after it by a column.
  text = (e.flags & MessageFlag::Read) ? std::string(" ") : std::string{' ', Square};
  part(Colour::Yellow);
  text = (e.flags & MessageFlag::MarkF7) ? std::string{' ', Square} : std::string("  ");
  part(Colour::LightRed + Colour::Blink);
  text = (e.flags & MessageFlag::MarkF8) ? std::string(1, Square) : std::string(" ");
  part(Colour::LightCyan);
  text = (e.flags & MessageFlag::Replied) ? std::string(1, Square) : std::string(" ");
  part(Colour::Green);
  // On a wider screen the row, and the bar of the current one, reach the edge.
  if (at <= RowEnd) {
    text.assign(static_cast<std::size_t>(RowEnd - at + 1), ' ');
    part(Colour::White);
  }
}

}  // namespace kvl
