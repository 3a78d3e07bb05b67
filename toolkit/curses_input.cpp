// Reading keys through curses: what its keypad decoding gives mapped to key
// codes, everything else through the key decoder.
#include <curses.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>

#include "platform/stop_request.h"
#include "toolkit/curses_terminal.h"
#include "toolkit/key_decoder.h"

namespace kvl {

namespace {

// The key wait looks for a stop request this often, whatever the curses
// library does with an interrupted read.
constexpr int StopCheckMillis = 100;

// Reads the rest of a key through curses. A key of the terminal database
// met in the middle goes back to be read as a key of its own.
class CursesKeySource : public KeySource {
 public:
  int next(int waitMs) override {
    timeout(waitMs);
    wint_t wc = 0;
    int r = get_wch(&wc);
    if (r == OK) return static_cast<int>(wc);
    if (r == KEY_CODE_YES) {
      ungetch(static_cast<int>(wc));
      return OtherKey;
    }
    return NoInput;
  }
  void putBack(char32_t ch) override { unget_wch(static_cast<wchar_t>(ch)); }
};

}  // namespace

int CursesTerminal::decodeCurses(int code) {
  if (code >= KEY_F(1) && code <= KEY_F(60)) {
    // F13-F24 are the shifted keys, F25-F36 Ctrl, F37-F48 Ctrl-Shift (Ctrl
    // wins), F49-F60 Alt.
    int n = code - KEY_F(1);
    int group = n / 12, key = n % 12;
    static const int modifiers[5] = {Modifier::None, Modifier::Shift, Modifier::Ctrl, Modifier::Ctrl,
                                     Modifier::Alt};
    return extendedKey(ScanCode::FunctionKeys[key], modifiers[group]);
  }
  switch (code) {
    case KEY_UP: return extendedKey(ScanCode::Up, Modifier::None);
    case KEY_DOWN: return extendedKey(ScanCode::Down, Modifier::None);
    case KEY_LEFT: return extendedKey(ScanCode::Left, Modifier::None);
    case KEY_RIGHT: return extendedKey(ScanCode::Right, Modifier::None);
    case KEY_HOME: case KEY_A1: return extendedKey(ScanCode::Home, Modifier::None);
    case KEY_END: case KEY_C1: return extendedKey(ScanCode::End, Modifier::None);
    case KEY_PPAGE: case KEY_A3: return extendedKey(ScanCode::PgUp, Modifier::None);
    case KEY_NPAGE: case KEY_C3: return extendedKey(ScanCode::PgDn, Modifier::None);
    case KEY_IC: return extendedKey(ScanCode::Ins, Modifier::None);
    case KEY_DC: return extendedKey(ScanCode::Del, Modifier::None);
    case KEY_SLEFT: return extendedKey(ScanCode::Left, Modifier::Shift);
    case KEY_SRIGHT: return extendedKey(ScanCode::Right, Modifier::Shift);
    case KEY_BACKSPACE: return Key::Backspace;
    case KEY_ENTER: return Key::Enter;
    case KEY_RESIZE: handleResize(); return -1;
    default: break;
  }
  // Modified cursor keys come as the terminal's extended capabilities.
  if (const char* name = keyname(code)) {
    static const struct { const char* base; const ScanCodes* codes; } named[] = {
        {"kUP", &ScanCode::Up},   {"kDN", &ScanCode::Down}, {"kLFT", &ScanCode::Left}, {"kRIT", &ScanCode::Right}, {"kHOM", &ScanCode::Home},
        {"kEND", &ScanCode::End}, {"kPRV", &ScanCode::PgUp}, {"kNXT", &ScanCode::PgDn}, {"kIC", &ScanCode::Ins},   {"kDC", &ScanCode::Del},
    };
    for (const auto& entry : named) {
      std::size_t len = std::strlen(entry.base);
      if (std::strncmp(name, entry.base, len) == 0 && name[len] >= '2' && name[len] <= '8' &&
          name[len + 1] == '\0')
        return extendedKey(*entry.codes, name[len] - '0');
    }
  }
  return -1;
}

int CursesTerminal::nextKey(int waitMs) {
  if (!active_) return -1;
  timeout(waitMs);
  wint_t wc = 0;
  int r = get_wch(&wc);
  if (r == ERR) {
    // A read that fails: the terminal may have gone away.
    if (waitMs != 0) hungUp();
    return -1;
  }
  if (r == KEY_CODE_YES) return decodeCurses(static_cast<int>(wc));
  CursesKeySource source;
  return decodeKey(static_cast<char32_t>(wc), source);
}

int CursesTerminal::readKey() {
  while (keys_.empty()) {
    // Esc backs every screen out; the program then finishes as it would.
    if (!active_ || stopRequested()) return Key::Esc;
    followWindowSignal();
    if (resized_) {
      resized_ = false;
      return WindowChanged;
    }
    int key = nextKey(StopCheckMillis);
    if (key < 0) continue;
    // While the screen cannot be shown no key reaches what is open, which
    // the user cannot see: Esc ends the program as a closed window would.
    if (tooSmall()) {
      if (key == Key::Esc) requestStopByUser();
      continue;
    }
    keys_.push_back(key);
  }
  int value = keys_.front();
  keys_.pop_front();
  return value;
}

bool CursesTerminal::keyWaiting() {
  if (!keys_.empty()) return true;
  for (int tries = 0; tries < 8; ++tries) {
    int key = nextKey(0);
    if (key >= 0) {
      if (tooSmall()) {
        if (key == Key::Esc) requestStopByUser();
        continue;
      }
      keys_.push_back(key);
      return true;
    }
    struct pollfd pfd{STDIN_FILENO, POLLIN, 0};
    if (poll(&pfd, 1, 0) <= 0) break;
  }
  return false;
}

}  // namespace kvl
