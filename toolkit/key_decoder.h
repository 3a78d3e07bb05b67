// Turns what a terminal sends into key codes: escape sequences of the xterm,
// rxvt and Linux console families, Alt and a letter, Backspace and Enter in
// their forms, typed Unicode to code page 437. Knows nothing of curses; the
// input comes through a KeySource so a test can feed it a script.
#pragma once

#include "toolkit/keys.h"

namespace kvl {

// Where the decoder reads the rest of a sequence from.
class KeySource {
 public:
  // next(): nothing came within the wait.
  static constexpr int NoInput = -1;
  // next(): a key that the terminal database already decoded is next; it
  // stays in the source for the following read.
  static constexpr int OtherKey = -2;

  virtual ~KeySource() = default;
  // A character (a Unicode code point), NoInput or OtherKey.
  virtual int next(int waitMs) = 0;
  // Returns a character to the source; the next read gives it back.
  virtual void putBack(char32_t ch) = 0;
};

// How long the bytes after an Esc may take to come: a lone Esc is told from
// the start of a sequence by this wait, here and in curses's own decoding.
inline constexpr int EscWaitMs = 30;

// Keys with a plain, Shift, Ctrl and Alt scan code.
struct ScanCodes {
  int plain, shift, ctrl, alt;
};

namespace ScanCode {
inline constexpr ScanCodes FunctionKeys[12] = {
    {59, 84, 94, 104},  {60, 85, 95, 105},  {61, 86, 96, 106},    {62, 87, 97, 107},
    {63, 88, 98, 108},  {64, 89, 99, 109},  {65, 90, 100, 110},   {66, 91, 101, 111},
    {67, 92, 102, 112}, {68, 93, 103, 113}, {133, 135, 137, 139}, {134, 136, 138, 140},
};
inline constexpr ScanCodes Up{72, 72, 141, 152}, Down{80, 80, 145, 160}, Left{75, 75, 115, 155},
    Right{77, 77, 116, 157}, Home{71, 71, 119, 151}, End{79, 79, 117, 159}, PgUp{73, 73, 132, 153},
    PgDn{81, 81, 118, 161}, Ins{82, 82, 146, 162}, Del{83, 83, 147, 163};
inline constexpr int ShiftTab = 15;
}  // namespace ScanCode

// Alt-digit is F1-F10 (Alt-1 ... Alt-9, Alt-0 = F10); these Alt-letters
// stand for the other function keys, in either case.
struct AltStandIn {
  char letter;
  KeyCode key;
};
inline constexpr AltStandIn AltStandIns[] = {
    {'t', Key::F11},       // the composer's text ("teksti")
    {'e', Key::ShiftF5},   // change a reply ("editoi"), as the reading screen's e
    {'z', Key::F12},       // the three layouts: z x c, left to right
    {'x', Key::ShiftF12},
    {'c', Key::CtrlF12},
};

// xterm's modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4; 1 or less is none.
namespace Modifier {
inline constexpr int None = 1, Shift = 2, Alt = 3, Ctrl = 5;
}  // namespace Modifier

// The extended key code for a modifier parameter. Ctrl wins over Alt, Alt
// over Shift.
int extendedKey(const ScanCodes& codes, int modifier);

// The key that starts with character `first`, reading what follows it from
// `source`; -1 when the input is no key (an unknown sequence, a NUL, a
// character code page 437 lacks). An Esc followed by another Esc is a lone
// Esc; the second one is put back to start the next key.
int decodeKey(char32_t first, KeySource& source);

}  // namespace kvl
