// Key codes: 1-255 a character of code page 437, 1000 + scan code an extended key.
#pragma once

#include <cstdint>

namespace kvl {

using KeyCode = std::uint16_t;

// Offset added to the scan code of an extended key.
inline constexpr KeyCode ExtendedKeyBase = 1000;

namespace Key {
inline constexpr KeyCode Tab = 9;
inline constexpr KeyCode Backspace = 8, Enter = 13, Esc = 27, Plus = 43, Minus = 45;
inline constexpr KeyCode F1 = 1059, F2 = 1060, F3 = 1061, F4 = 1062, F5 = 1063, F6 = 1064,
                         F7 = 1065, F8 = 1066, F9 = 1067, F10 = 1068;
inline constexpr KeyCode Home = 1071, Up = 1072, PgUp = 1073, Left = 1075, Right = 1077,
                         End = 1079, Down = 1080, PgDn = 1081, Ins = 1082, Del = 1083;
// Shift-F1..F10 are 1084..1093, Ctrl-F1..F10 1094..1103, Alt-F1..F10 1104..1113.
inline constexpr KeyCode ShiftF1 = 1084, ShiftF5 = 1088, CtrlF1 = 1094, AltF1 = 1104;
inline constexpr KeyCode CtrlLeft = 1115, CtrlRight = 1116, CtrlEnd = 1117, CtrlPgDn = 1118,
                         CtrlHome = 1119, CtrlPgUp = 1132;
inline constexpr KeyCode F11 = 1133, F12 = 1134, ShiftF11 = 1135, ShiftF12 = 1136,
                         CtrlF11 = 1137, CtrlF12 = 1138, AltF11 = 1139, AltF12 = 1140;
// A typed character with no code page 437 form, not even a near one: the
// text fields take it as '?' with the refused-key tone, other screens ignore it.
inline constexpr KeyCode Unconvertible = ExtendedKeyBase + 255;
}  // namespace Key

constexpr bool isExtendedKey(KeyCode key) { return key >= ExtendedKeyBase; }

// The move of a list or text view: -1 Up, -2 PgUp, +1 Down, +2 PgDn, 0 else.
constexpr int moveStepForKey(KeyCode key) {
  switch (key) {
    case Key::Up: return -1;
    case Key::PgUp: return -2;
    case Key::Down: return +1;
    case Key::PgDn: return +2;
    default: return 0;
  }
}

}  // namespace kvl
