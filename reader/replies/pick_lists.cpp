// The composer's two lists: areas for F4 and stored replies for Shift-F5.
#include <algorithm>
#include <memory>
#include <vector>

#include "reader/long_list_box.h"
#include "reader/replies/replies.h"
#include "reader/session.h"
#include "toolkit/screen.h"

namespace kvl {

namespace {

// Shows `picker` at column 15, row 3, 21 rows high and on a taller screen
// down to the row two above the last, and returns the chosen row or -1 for
// Esc or an empty list.
template <typename List>
int choose(Screen& screen, List& picker, int rows, int width) {
  auto place = [&] {
    picker.column = static_cast<std::int16_t>(15 + screen.columnShift());
    picker.row = 3;
    picker.setHeight(std::max(21, screen.rows() - 4));
  };
  picker.setup(0, static_cast<std::int16_t>(rows), static_cast<std::int16_t>(width));
  place();
  picker.focus();
  Screen::RedrawScope redraw(screen, [&] {
    place();
    picker.draw();
  });
  return picker.chooseOrCancel();
}

}  // namespace

int pickArea(ReaderSession& session) {
  auto picker = std::make_unique<LongListBox>(session.screen);
  std::vector<int> areaOfRow;
  for (const AreaTable::Entry& e : session.areas) {
    const int area = e.number;
    const AreaRecord& record = e.record;
    if (record.state == AreaState::None) continue;
    picker->setItem(static_cast<int>(areaOfRow.size()), std::to_string(area) + " " + record.name);
    areaOfRow.push_back(area);
  }
  int row = choose(session.screen, *picker, static_cast<int>(areaOfRow.size()), 30);
  return row < 0 ? -1 : areaOfRow[static_cast<std::size_t>(row)];
}

int pickReply(ReaderSession& session) {
  auto picker = std::make_unique<LongListBox>(session.screen);
  std::vector<int> slotOfRow;
  for (int slot = 0; slot < MaxReplies; ++slot) {
    const ReplyEntry& entry = session.replyTable[static_cast<std::size_t>(slot)];
    if (entry.flags == 0) continue;
    std::string to = entry.to.substr(0, 20);
    to.resize(20, ' ');
    picker->setItem(static_cast<int>(slotOfRow.size()), to + "  " + entry.subject);
    slotOfRow.push_back(slot);
  }
  int row = choose(session.screen, *picker, static_cast<int>(slotOfRow.size()), 50);
  return row < 0 ? -1 : slotOfRow[static_cast<std::size_t>(row)];
}

}  // namespace kvl
