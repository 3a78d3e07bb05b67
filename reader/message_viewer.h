// The message viewer: the body of the current message in a window of the
// reading screen, with its position as a percentage on the separator line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/control.h"
#include "toolkit/keys.h"

namespace kvl {

inline constexpr int ViewerLines = 600;      // a longer message shows its first 600 lines
inline constexpr int ViewerLineWidth = 79;
inline constexpr int HeaderTextLength = 26;
inline constexpr int AreaTitleLength = 20;

// Colour of a body line: bright white (15) when a '>' is among its first
// four characters (quoted text), light grey (7) otherwise.
int quoteColour(std::string_view line);

class MessageViewer : public Control {
 public:
  explicit MessageViewer(Screen& screen);

  std::vector<std::string> lines;  // ViewerLines entries, each at most 79 characters
  int lineTotal = 0;               // body lines of the loaded message
  int topLine = 0;                 // line shown in the first text row
  int statusRow = 6;               // the separator row above the window
  std::string headerText;          // message number, date and time
  std::string areaTitle;           // area name from the second text line
  int foundLine = -1;              // drawn in yellow (a search's match) until the next load

  // Reads the text block at `msgOffset` of DATA/<bbsId>.MSG and draws it.
  // MessageReadError sounds 990 Hz for 0.2 s. On MessageFileMissing and
  // MessageOutsideFile nothing changes; on MessageReadError only the first
  // buffer lines do.
  enum LoadResult : int {
    MessageLoaded = 0,
    MessageFileMissing = 1,
    MessageOutsideFile = 2,  // the offset cannot be reached
    MessageReadError = 3,
  };
  LoadResult loadMessage(std::string_view bbsId, long msgOffset, int lineCount);

  // Forgets the loaded text (a board without messages).
  void clear();

  // Brings `line` into the window, marks it found and draws.
  void showFound(int line);

  // -1 line up, +1 line down, -2 page up, +2 page down.
  void scroll(int step);

  void draw() override;
  void handleKey(KeyCode key) override;

  // Columns PercentColumn-80 of the status row.
  static constexpr int PercentColumn = 77;
  void showPercentage();

 private:
  void writeLine(int index);  // colour rule, no padding
  int colourOf(int index, std::string_view line) const;
};

}  // namespace kvl
