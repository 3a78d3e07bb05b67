// A one-line note over the screen's last row: what a command did or why it
// could not, shown until the next key.
#pragma once

#include <string>
#include <string_view>

#include "toolkit/keys.h"
#include "toolkit/screen.h"

namespace kvl {

// The note is drawn at the next key read, over whatever the screen shows
// then, and the row's cells are put back before the key is acted on: the
// row is always its owner's (viewer or list), so a scroll never carries the
// note and a redraw between show and the key read does not hide it.
class RowNote {
 public:
  explicit RowNote(Screen& screen) : screen_(screen) {}

  // CP437 text, cut to the row; a second note before a key replaces the first.
  void show(std::string_view cp437);
  bool pending() const { return !text_.empty(); }

  // Draws a pending note, reads a key, restores the row. Every key wait of a
  // screen that shows notes goes through here.
  KeyCode readKey();

 private:
  Screen& screen_;
  std::string text_;
};

}  // namespace kvl
