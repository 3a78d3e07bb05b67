// The message viewer: the body of the current message in a window of the
// reading screen, with its position as a percentage on the separator line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/control.h"
#include "toolkit/keys.h"
#include "toolkit/text_viewer.h"  // quoteColour, the body lines' colour

namespace kvl {

// The most lines an index record can give a message: every one is held.
inline constexpr int ViewerLines = INT16_MAX;
inline constexpr int ViewerLineWidth = 79;  // the rows' width on an 80-column screen
inline constexpr int HeaderTextLength = 26;
inline constexpr int AreaTitleLength = 20;

// One screen row of the text: a piece of a message line.
struct ViewerRow {
  int line;
  int start;
  int length;
};

class MessageViewer : public Control {
 public:
  explicit MessageViewer(Screen& screen);

  std::vector<std::string> lines;  // the message's lines, each whole; as many as it has
  int lineTotal = 0;               // message lines held
  int topRow = 0;                  // row shown in the first text row
  int statusRow = 6;               // the separator row above the window
  std::string headerText;          // message number, date and time
  std::string areaTitle;           // area name from the second text line
  int foundLine = -1;              // its rows drawn in yellow (a search's match) until the next load

  // The rows shown: each line not hidden, broken into rows of at most
  // wrapWidth() characters. Scrolling and the percentage count them.
  const std::vector<ViewerRow>& rows() const { return rows_; }
  int rowTotal() const { return static_cast<int>(rows_.size()); }
  // The screen's width less one column: 79 on the standard screen.
  int wrapWidth() const { return wrapWidth_; }

  // Kludge lines are hidden unless shown with toggleKludges.
  bool kludgesShown() const { return showKludges_; }
  void toggleKludges();

  // Reads the text block at `msgOffset` of DATA/<bbsId>.MSG and draws it.
  // ReadError sounds 990 Hz for 0.2 s. On FileMissing and OutsideFile
  // nothing changes; on ReadError only the first
  // buffer lines do.
  enum class LoadResult {
    Loaded = 0,
    FileMissing = 1,
    OutsideFile = 2,  // the offset cannot be reached
    ReadError = 3,
  };
  LoadResult loadMessage(std::string_view bbsId, long msgOffset, int lineCount);

  // Takes lines 0 to `total` - 1 of `lines` as the text (`lines` is grown
  // to hold them): tabs made blanks, its kludge lines found, its rows made,
  // the first row at the top. Draws nothing. Lines from `filledAtMost` on
  // are known to be empty.
  void takeLines(int total, int filledAtMost = ViewerLines);

  // Forgets the loaded text (a board without messages) and hides kludge
  // lines again. Draws nothing.
  void clear();

  // Brings the first row of `line` into the window, marks the line found
  // and draws.
  void showFound(int line);

  // -1 row up, +1 row down, -2 page up, +2 page down.
  void scroll(int step);

  void draw() override;
  void handleKey(KeyCode key) override;

  // Columns PercentColumn-80 of the status row on an 80-column screen; the
  // last four columns of a wider one.
  static constexpr int PercentColumn = 77;
  void showPercentage();

 private:
  void buildRows();
  // After a change of the screen's width: the rows made again, the line at
  // the top kept in view.
  void fitWidth();
  int percentColumn() const;
  int firstRowFrom(int line) const;  // the first row of a line at or after `line`; rowTotal() for none
  void setTopRowClamped(int first);  // `first` at the top, as far as the last page allows
  void drawWithPercentage();   // draw, and blank an old percentage the text no longer needs
  std::string_view rowText(int index) const;
  void writeRow(int index);  // colour rule, no padding
  int rowColour(int index) const;

  std::vector<unsigned char> kludge_;  // per line: the line is a kludge line
  int filled_ = 0;                     // lines up to the last one that is not empty
  std::vector<ViewerRow> rows_;
  bool showKludges_ = false;
  int wrapWidth_ = ViewerLineWidth;
};

}  // namespace kvl
