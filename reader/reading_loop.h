// Reading one board: the reading screen, its keys and the end sequence.
#pragma once

#include "toolkit/keys.h"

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

// The message list spans the screen but its last column.
inline constexpr int ListColumn = 1, ListRow = 1, ListWidth = 79;

}  // namespace kvl
