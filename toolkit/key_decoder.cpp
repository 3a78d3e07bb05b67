#include "toolkit/key_decoder.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/utf8_text.h"

namespace kvl {

namespace {

constexpr char32_t Escape = 27;
// A sequence longer than this is no key: stop reading it.
constexpr int MaxSequenceBytes = 16;

// Alt and a digit stands for F1-F10 (Alt-0 for F10), and five Alt-letters
// for the other function keys a screen uses, so that a terminal that sends
// no function keys (or a desktop that takes them) still reaches every
// command. Other Alt-letters and Alt-digits are their own scan codes.
int altKey(char32_t typed) {
  if (typed >= 0x80) return -1;
  int ch = static_cast<int>(typed);
  if (ch >= 'A' && ch <= 'Z') ch = ch - 'A' + 'a';
  if (ch >= '1' && ch <= '9') return Key::F1 + (ch - '1');
  if (ch == '0') return Key::F10;
  for (const AltStandIn& s : AltStandIns)
    if (s.letter == ch) return s.key;
  static const char* const rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static const int firstScan[] = {16, 30, 44};
  for (int r = 0; r < 3; ++r)
    if (const char* p = std::strchr(rows[r], ch); p && ch)
      return ExtendedKeyBase + firstScan[r] + int(p - rows[r]);
  return -1;
}

// CSI n ~ (and its modified form CSI n ; m ~): the key numbered n.
int tildeKey(int n, int modifier) {
  using namespace ScanCode;
  switch (n) {
    case 1: case 7: return extendedKey(Home, modifier);
    case 2: return extendedKey(Ins, modifier);
    case 3: return extendedKey(Del, modifier);
    case 4: case 8: return extendedKey(End, modifier);
    case 5: return extendedKey(PgUp, modifier);
    case 6: return extendedKey(PgDn, modifier);
    case 11: case 12: case 13: case 14: case 15: return extendedKey(FunctionKeys[n - 11], modifier);
    case 17: case 18: case 19: case 20: case 21: return extendedKey(FunctionKeys[n - 12], modifier);
    case 23: case 24: return extendedKey(FunctionKeys[n - 13], modifier);
    default: return -1;
  }
}

// The rest of a CSI (ESC [) or SS3 (ESC O) sequence.
int decodeSequence(bool ss3, KeySource& source) {
  using namespace ScanCode;
  std::string params;
  int final = -1;
  for (int n = 0; n < MaxSequenceBytes; ++n) {
    int b = source.next(EscWaitMs);
    if (b < 0) break;
    // A '[' right after CSI is the Linux console's function key prefix.
    if (b >= 0x40 && b <= 0x7E && !(b == '[' && params.empty() && !ss3 && n == 0)) {
      final = b;
      break;
    }
    params += static_cast<char>(b);
  }
  if (final < 0) return -1;
  // The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
  if (params == "[") return final >= 'A' && final <= 'E' ? extendedKey(FunctionKeys[final - 'A'], Modifier::None) : -1;
  int p1 = 0, p2 = 1;
  const bool twoNumbers = params.find(';') != std::string::npos;
  if (!params.empty()) {
    p1 = std::atoi(params.c_str());
    if (twoNumbers) p2 = std::atoi(params.c_str() + params.find(';') + 1);
  }
  if (p2 < 1) p2 = 1;
  // CSI 1 ; m X and SS3 m X carry the modifier in the second or only number.
  const int modifier = twoNumbers ? p2 : (ss3 && p1 > 1 ? p1 : Modifier::None);
  switch (final) {
    case 'A': return extendedKey(Up, modifier);
    case 'B': return extendedKey(Down, modifier);
    case 'C': return extendedKey(Right, modifier);
    case 'D': return extendedKey(Left, modifier);
    case 'H': return extendedKey(Home, modifier);
    case 'F': return extendedKey(End, modifier);
    case 'P': return extendedKey(FunctionKeys[0], modifier);
    case 'Q': return extendedKey(FunctionKeys[1], modifier);
    // Plain CSI R is a cursor position report, not F3.
    case 'R': return ss3 || twoNumbers ? extendedKey(FunctionKeys[2], modifier) : -1;
    case 'S': return extendedKey(FunctionKeys[3], modifier);
    case 'M': return ss3 ? Key::Enter : -1;  // the keypad's Enter
    case 'Z': return ExtendedKeyBase + ShiftTab;
    case 'a': return extendedKey(Up, Modifier::Ctrl);  // rxvt's Ctrl forms
    case 'b': return extendedKey(Down, Modifier::Ctrl);
    case 'c': return extendedKey(Right, Modifier::Ctrl);
    case 'd': return extendedKey(Left, Modifier::Ctrl);
    case '~': return tildeKey(p1, modifier);
    default: return -1;
  }
}

// What follows an Esc.
int decodeEscape(KeySource& source) {
  int c = source.next(EscWaitMs);
  // A key of its own right after the Esc: the Esc was pressed alone.
  if (c == KeySource::NoInput || c == KeySource::OtherKey) return Key::Esc;
  if (c == static_cast<int>(Escape)) {
    source.putBack(Escape);
    return Key::Esc;
  }
  if (c == '[' || c == 'O') return decodeSequence(c == 'O', source);
  if (c >= 0) return altKey(static_cast<char32_t>(c));
  return -1;
}

}  // namespace

int extendedKey(const ScanCodes& codes, int modifier) {
  int bits = modifier > Modifier::None ? modifier - 1 : 0;
  int scan = (bits & 4) ? codes.ctrl : (bits & 2) ? codes.alt : (bits & 1) ? codes.shift : codes.plain;
  return ExtendedKeyBase + scan;
}

int decodeKey(char32_t first, KeySource& source) {
  if (first == Escape) return decodeEscape(source);
  if (first == 127 || first == 8) return Key::Backspace;
  if (first == '\r' || first == '\n') return Key::Enter;
  if (first == 0) return -1;
  if (first < 0x80) return static_cast<int>(first);
  int b = unicodeToCp437(first);
  if (b > 0) return b;
  // The nearest form, as the editor's text gets it: '-' for a dash, '"'
  // for a curly quote, "..." as three keys; '?' for none.
  std::string utf8;
  appendUtf8(utf8, first);
  const std::string nearest = utf8TextToCp437(utf8);
  if (nearest.empty()) return -1;  // a zero-width character
  if (nearest == "?") return Key::Unconvertible;
  for (std::size_t i = nearest.size(); i-- > 1;)
    source.putBack(cp437ToUnicode(static_cast<unsigned char>(nearest[i])));
  return static_cast<unsigned char>(nearest[0]);
}

}  // namespace kvl
