// Reading one board: the reading screen, its keys and the end sequence.
#pragma once

#include "toolkit/keys.h"

namespace kvl {

struct ReaderSession;

// Uses session.currentBbsId, session.list and session.viewer.
// NoAreas when the board's area file cannot be loaded (nothing drawn).
enum class ReadingLoopResult { Ended = 0, NoAreas = 2 };
ReadingLoopResult readingLoop(ReaderSession& session);

// The three screen layouts: list above, viewer below (1), one list row (2),
// a long list and a short viewer (3).
struct Layout {
  int listHeight;
  int separatorRow;
  int viewerRow;
  int viewerHeight;
};
// On a screen of `rows` rows the viewer reaches the last row: layout 1 keeps
// its 5 list rows (the viewer has rows - 6), layout 2 its one, layout 3 its
// 4 viewer rows (the list has the rest). On 25 rows: 5/19, 1/23, 20/4.
constexpr Layout layoutFor(int index, int rows) {
  switch (index) {
    case 1: return {1, 2, 3, rows - 2};
    case 2: return {rows - 5, rows - 4, rows - 3, 4};
    default: return {5, 6, 7, rows - 6};
  }
}

// Where each part of the status line (the separator row) starts on an
// 80-column screen; the message number and the viewer's position in the
// text (from MessageViewer::PercentColumn on) keep to the right edge of a
// wider one.
namespace StatusColumn {
inline constexpr int AreaTitle = 1, Header = 38, Flags2Letters = 63, MessageNumber = 67;
// The message number and count take as many digits as the count has; up
// to 4 they keep the columns above. A longer count moves the number's
// start left by two columns a digit (the right end stays at column 76),
// and the flags2 letters stand just left of it.
inline constexpr int NumberDigits = 4;
int messageNumberColumn(int countDigits);
int flags2LettersColumn(int countDigits);
}

// The reading screen's letters (lower case) and the keys they stand for.
struct LetterCommand {
  char letter;
  KeyCode key;
};
inline constexpr LetterCommand LetterCommands[] = {
    {'?', Key::F1},      // help
    {'a', Key::F4},      // "alueet"
    {'v', Key::F5},      // "vastaa"
    {'e', Key::ShiftF5}, // "editoi"
    {'m', Key::F7},      // "merkitse"
    {'b', Key::F8},      // the second mark
    {'t', Key::F9},      // "tallenna"
    {'u', Key::Ins},     // "uusi"
    {'p', Key::Del},     // "poista"
    {'1', Key::F12},     // the layouts
    {'2', Key::ShiftF12},
    {'3', Key::CtrlF12},
};

// The message list spans the screen but its last column (79 on the standard screen).
inline constexpr int ListColumn = 1, ListRow = 1, ListWidth = 79;

}  // namespace kvl
