// Reading one board: the reading screen, its keys and the end sequence.
#pragma once

namespace kvl {

struct ReaderSession;

// Uses session.currentBbsId, session.list and session.viewer.
// ReadingNoAreas when the board's area file cannot be loaded (nothing drawn).
enum ReadingLoopResult : int { ReadingEnded = 0, ReadingNoAreas = 2 };
ReadingLoopResult readingLoop(ReaderSession& session);

// The three screen layouts: list above, viewer below (1), one list row (2),
// a long list and a short viewer (3).
struct Layout {
  int listHeight;
  int separatorRow;
  int viewerRow;
  int viewerHeight;
};
inline constexpr Layout Layouts[3] = {{5, 6, 7, 19}, {1, 2, 3, 23}, {20, 21, 22, 4}};

// Where each part of the status line (the separator row) starts. The viewer
// writes its position in the text from MessageViewer::PercentColumn on.
namespace StatusColumn {
inline constexpr int AreaTitle = 1, Header = 38, Flags2Letters = 63, MessageNumber = 67;
}

// The message list spans the screen but its last column.
inline constexpr int ListColumn = 1, ListRow = 1, ListWidth = 79;

}  // namespace kvl
