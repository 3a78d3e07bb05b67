// Full-width view of a text file of up to 400 lines, scrolled by lines or pages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/control.h"

namespace kvl {

// Colour of a text line: bright white (15) when a '>' is among its first
// four characters (quoted text), light grey (7) otherwise. The reader's
// message viewer and reply preview colour their lines by the same rule.
int quoteColour(std::string_view line);

class TextViewer : public Control {
 public:
  static constexpr int MaxLines = 400;
  static constexpr int LineSize = 80;  // 79 characters and the NUL

  explicit TextViewer(Screen& target);

  char lines[MaxLines][LineSize] = {};  // NUL-terminated entries
  std::int16_t top = 0;        // the entry on the first row
  std::int16_t lineCount = 0;  // reads of the last load minus one

  // Reads the file, resets the view and draws it. Nothing changes when the
  // file cannot be opened.
  enum class LoadResult { Loaded = 0, CannotOpen = 1 };
  LoadResult load(const std::string& path);
  // -2 page up, -1 line up, +1 line down, +2 page down.
  void scroll(std::int16_t step);

  void draw() override;
  void handleKey(KeyCode key) override;

 private:
  // Colour and shown text of one entry.
  void writeEntry(int index);
};

}  // namespace kvl
