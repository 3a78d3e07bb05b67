#include "toolkit/curses_terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <term.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/cp437.h"
#include "toolkit/key_decoder.h"

// term.h defines macros named after capabilities; keep them out of the way.
#undef lines
#undef columns
#undef tone

namespace kvl {

using namespace kvl::literals;

bool haveTerminal() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

std::string noTerminalMessage() {
  return "Ohjelma tarvitsee päätteen: vakiosyöte tai vakiotuloste ei ole pääte.\n"_cp.str();
}

std::string terminalTooSmallMessage() {
  return "Pääte on liian pieni: tarvitaan vähintään 80 x 25 merkkiä."_cp.str();
}

std::string terminalProblem() {
  if (!haveTerminal()) return noTerminalMessage();
  const char* term = std::getenv("TERM");
  int err = 0;
  if (!term || !*term || setupterm(nullptr, STDOUT_FILENO, &err) != OK) {
    std::string name = term ? utf8ToCp437(term) : std::string();
    return "Päätteen tyyppiä \""_cp.str() + name + "\" ei tunneta (muuttuja TERM).\n"_cp.str();
  }
  del_curterm(cur_term);
  return {};
}

namespace {

// Text colours in palette order (blue before green, red after cyan) as curses colours.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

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

// For a locale without UTF-8: line and block characters from the terminal's
// alternate character set, other bytes above 0x7E as '?'.
chtype fallbackGlyph(unsigned char b) {
  if (b >= 0x20 && b < 0x7F) return b;
  switch (b) {
    case 0xC4: case 0xCD: return ACS_HLINE;
    case 0xB3: case 0xBA: return ACS_VLINE;
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return ACS_ULCORNER;
    case 0xBF: case 0xBB: case 0xB8: case 0xB7: return ACS_URCORNER;
    case 0xC0: case 0xC8: case 0xD4: case 0xD3: return ACS_LLCORNER;
    case 0xD9: case 0xBC: case 0xBE: case 0xBD: return ACS_LRCORNER;
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: return ACS_LTEE;
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: return ACS_RTEE;
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return ACS_TTEE;
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return ACS_BTEE;
    case 0xC5: case 0xCE: case 0xD7: case 0xD8: return ACS_PLUS;
    case 0xB0: case 0xB1: case 0xB2: return ACS_CKBOARD;
    case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: return ACS_BLOCK;
    case 0xFE: return ACS_BULLET;
    case 0xF8: return ACS_DEGREE;
    case 0xF1: return ACS_PLMINUS;
    case 0x00: return ' ';
    default: return '?';
  }
}

}  // namespace

CursesTerminal::~CursesTerminal() {
  if (screen_) {
    if (!isendwin()) endwin();
    delscreen(static_cast<SCREEN*>(screen_));
  }
}

void CursesTerminal::start() {
  if (active_) return;
  const char* oldLocale = std::setlocale(LC_CTYPE, nullptr);
  savedLocale_ = oldLocale ? oldLocale : "C";
  std::setlocale(LC_CTYPE, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  // Under the C locale the terminal itself is still almost always UTF-8;
  // the line characters need it, so take a UTF-8 locale when there is one.
  const char* codeset = nl_langinfo(CODESET);
  if (!utf8_ && (std::strcmp(codeset, "ANSI_X3.4-1968") == 0 || std::strcmp(codeset, "ASCII") == 0)) {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
      if (std::setlocale(LC_CTYPE, name) && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) {
        utf8_ = true;
        break;
      }
    }
    if (!utf8_) std::setlocale(LC_CTYPE, "");
  }
  if (!screen_) {
    // An unknown terminal type is caught before newterm, which would leak
    // its half-made screen on that path.
    int err = 0;
    bool known = setupterm(nullptr, STDOUT_FILENO, &err) == OK;
    if (known) del_curterm(cur_term);
    SCREEN* s = known ? newterm(nullptr, stdout, stdin) : nullptr;
    if (!s) {
      std::setlocale(LC_CTYPE, savedLocale_.c_str());
      std::string problem = terminalProblem();
      if (problem.empty()) problem = "Näyttöä ei voi ottaa käyttöön."_cp.str();
      while (!problem.empty() && problem.back() == '\n') problem.pop_back();
      throw TerminalError(problem);
    }
    screen_ = s;
  } else {
    set_term(static_cast<SCREEN*>(screen_));
    reset_prog_mode();
  }
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(25);
  setupColours();
  cursorState_ = -1;
  erase();
  clearok(curscr, TRUE);
  shownValid_ = false;
  active_ = true;
  suspended_ = false;
  if (last_) present(*last_);
}

void CursesTerminal::stop() {
  if (!active_) return;
  curs_set(1);
  endwin();
  active_ = false;
  raw_.clear();
  std::setlocale(LC_CTYPE, savedLocale_.c_str());
}

void CursesTerminal::setupColours() {
  colourMode_ = ColourMode::None;
  if (!has_colors() || start_color() != OK) return;
  // Pair 0 is black on black, like the first entry of the pair table below.
  assume_default_colors(COLOR_BLACK, COLOR_BLACK);
  if (COLORS >= 16 && COLOR_PAIRS >= 128) {
    colourMode_ = ColourMode::Sixteen;
    for (short bg = 0; bg < 8; ++bg)
      for (short fg = 0; fg < 16; ++fg)
        if (bg || fg) init_pair(static_cast<short>(bg * 16 + fg), fg, bg);
  } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
    colourMode_ = ColourMode::Eight;
    for (short bg = 0; bg < 8; ++bg)
      for (short fg = 0; fg < 8; ++fg)
        if (bg || fg) init_pair(static_cast<short>(bg * 8 + fg), fg, bg);
  }
}

bool CursesTerminal::tooSmall() const { return LINES < Screen::Rows || COLS < Screen::Columns; }

void CursesTerminal::drawTooSmall() {
  erase();
  std::string text = terminalTooSmallMessage() + " " + "Suurenna ikkunaa tai paina Esc."_cp.str();
  // Word-wrapped to the width there is.
  int width = COLS > 0 ? COLS : 1;
  int y = 0, x = 0;
  std::size_t i = 0;
  while (i < text.size() && y < LINES) {
    std::size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    int len = static_cast<int>(end - i);
    if (x > 0 && x + len > width) {
      ++y;
      x = 0;
      if (y >= LINES) break;
    }
    for (std::size_t k = i; k < end && x < width; ++k, ++x) {
      wchar_t wc[2] = {static_cast<wchar_t>(cp437Glyph(static_cast<unsigned char>(text[k]))), 0};
      if (utf8_) {
        cchar_t cc;
        setcchar(&cc, wc, A_NORMAL, 0, nullptr);
        mvadd_wchnstr(y, x, &cc, 1);
      } else {
        chtype ch = fallbackGlyph(static_cast<unsigned char>(text[k]));
        if (static_cast<unsigned char>(text[k]) >= 0x80) ch = static_cast<unsigned char>(text[k]) == 0x84 ? 'a' : static_cast<unsigned char>(text[k]) == 0x94 ? 'o' : '?';
        mvaddchnstr(y, x, &ch, 1);
      }
    }
    if (x < width) ++x;
    i = end + 1;
  }
  curs_set(0);
  cursorState_ = 0;
  refresh();
  shownValid_ = false;
}

void CursesTerminal::drawAll(const Screen& screen, bool force) {
  for (int r = 1; r <= Screen::Rows; ++r) {
    for (int c = 1; c <= Screen::Columns; ++c) {
      const Cell& cell = screen.cell(r, c);
      Cell& shown = shown_[(r - 1) * Screen::Columns + (c - 1)];
      if (!force && shown == cell) continue;
      shown = cell;
      attr_t attrs = A_NORMAL;
      short pair = 0;
      short fg = kCursesColour[cell.fg & 7];
      short bg = kCursesColour[cell.bg & 7];
      bool bright = (cell.fg & 8) != 0;
      if (cell.fg & 16) attrs |= A_BLINK;
      switch (colourMode_) {
        case ColourMode::Sixteen:
          pair = static_cast<short>(bg * 16 + fg + (bright ? 8 : 0));
          break;
        case ColourMode::Eight:
          pair = static_cast<short>(bg * 8 + fg);
          if (bright) attrs |= A_BOLD;
          break;
        case ColourMode::None:
          if (bright) attrs |= A_BOLD;
          if (cell.bg != 0) attrs |= A_REVERSE;
          break;
      }
      if (utf8_) {
        wchar_t wc[2] = {static_cast<wchar_t>(cp437Glyph(cell.ch)), 0};
        cchar_t cc;
        setcchar(&cc, wc, attrs, pair, nullptr);
        mvadd_wchnstr(r - 1, c - 1, &cc, 1);
      } else {
        chtype ch = fallbackGlyph(cell.ch) | attrs | COLOR_PAIR(pair);
        mvaddchnstr(r - 1, c - 1, &ch, 1);
      }
    }
  }
  int visible = cursorShapeVisible(screen.cursorShape()) ? 1 : 0;
  if (visible != cursorState_) {
    curs_set(visible);
    cursorState_ = visible;
  }
  int cr = screen.cursorScreenRow(), cc = screen.cursorScreenColumn();
  move(cr - 1, cc - 1);
  refresh();
}

void CursesTerminal::present(const Screen& screen) {
  last_ = &screen;
  if (!active_ || suspended_) return;
  if (tooSmall()) {
    drawTooSmall();
    return;
  }
  if (!shownValid_) erase();
  drawAll(screen, !shownValid_);
  shownValid_ = true;
}

void CursesTerminal::handleResize() {
  shownValid_ = false;
  if (last_) present(*last_);
}

int CursesTerminal::decodeCurses(int code) {
  if (code >= KEY_F(1) && code <= KEY_F(60)) {
    // F13-F24 are the shifted keys, F25-F36 Ctrl, F37-F48 Ctrl-Shift, F49-F60 Alt.
    int n = code - KEY_F(1);
    int group = n / 12, key = n % 12;
    static const int modifiers[5] = {1, 2, 5, 5, 3};
    return extendedKey(ScanCode::FunctionKeys[key], modifiers[group]);
  }
  switch (code) {
    case KEY_UP: return extendedKey(ScanCode::Up, 1);
    case KEY_DOWN: return extendedKey(ScanCode::Down, 1);
    case KEY_LEFT: return extendedKey(ScanCode::Left, 1);
    case KEY_RIGHT: return extendedKey(ScanCode::Right, 1);
    case KEY_HOME: case KEY_A1: return extendedKey(ScanCode::Home, 1);
    case KEY_END: case KEY_C1: return extendedKey(ScanCode::End, 1);
    case KEY_PPAGE: case KEY_A3: return extendedKey(ScanCode::PgUp, 1);
    case KEY_NPAGE: case KEY_C3: return extendedKey(ScanCode::PgDn, 1);
    case KEY_IC: return extendedKey(ScanCode::Ins, 1);
    case KEY_DC: return extendedKey(ScanCode::Del, 1);
    case KEY_SLEFT: return extendedKey(ScanCode::Left, 2);
    case KEY_SRIGHT: return extendedKey(ScanCode::Right, 2);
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
    if (waitMs < 0) {
      // A blocking read that fails: the terminal has gone away. Esc backs
      // the program out of its screens; give up if it keeps reading.
      struct pollfd pfd{STDIN_FILENO, POLLIN, 0};
      if (poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLNVAL | POLLERR))) {
        if (++hangups_ > 1000) {
          stop();
          std::_Exit(1);
        }
        return Key::Esc;
      }
    }
    return -1;
  }
  if (r == KEY_CODE_YES) return decodeCurses(static_cast<int>(wc));
  CursesKeySource source;
  return decodeKey(static_cast<char32_t>(wc), source);
}

void CursesTerminal::queueKey(int key) {
  if (key >= ExtendedKeyBase) {
    raw_.push_back(0);
    raw_.push_back(key - ExtendedKeyBase);
  } else {
    raw_.push_back(key);
  }
}

int CursesTerminal::readRawKey() {
  while (raw_.empty()) {
    if (!active_) return Key::Esc;
    int key = nextKey(-1);
    if (key < 0) continue;
    // While the screen cannot be shown, only Esc reaches the program.
    if (tooSmall() && key != Key::Esc) continue;
    queueKey(key);
  }
  int value = raw_.front();
  raw_.pop_front();
  return value;
}

bool CursesTerminal::keyWaiting() {
  if (!raw_.empty()) return true;
  for (int tries = 0; tries < 8; ++tries) {
    int key = nextKey(0);
    if (key >= 0) {
      if (tooSmall() && key != Key::Esc) continue;
      queueKey(key);
      return true;
    }
    struct pollfd pfd{STDIN_FILENO, POLLIN, 0};
    if (poll(&pfd, 1, 0) <= 0) break;
  }
  return false;
}

void CursesTerminal::tone(unsigned, unsigned tenths) {
  if (active_ && !suspended_) beep();
  std::this_thread::sleep_for(std::chrono::milliseconds(100u * tenths));
}

void CursesTerminal::suspend() {
  if (!active_ || suspended_) return;
  def_prog_mode();
  curs_set(1);
  endwin();
  suspended_ = true;
}

void CursesTerminal::resume() {
  if (!active_ || !suspended_) return;
  reset_prog_mode();
  suspended_ = false;
  cursorState_ = -1;
  clearok(curscr, TRUE);
  shownValid_ = false;
  refresh();
}

}  // namespace kvl
