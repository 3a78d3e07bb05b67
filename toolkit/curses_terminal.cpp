// Taking the terminal over and giving it back. Locale, colours, drawing,
// input and hang-up live in the curses_* units beside this one.
#include "toolkit/curses_terminal.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/cp437.h"
#include "platform/stop_request.h"
#include "toolkit/curses_locale.h"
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
  return "Pääte on liian pieni: tarvitaan vähintään 80 x 24 merkkiä."_cp.str();
}

// The checks run in the order a user would fix them: no terminal first, then an unset, empty or
// unknown TERM. An unset TERM gives empty quotes in the message.
std::string terminalProblem() {
  if (!haveTerminal()) return noTerminalMessage();
  const char* term = std::getenv("TERM");
  int err = 0;
  if (!term || !*term || setupterm(nullptr, STDOUT_FILENO, &err) != OK) {
    std::string name = term ? utf8ToCp437(term) : std::string();
    return "Päätteen tyyppiä \""_cp.str() + name + "\" ei tunneta (muuttuja TERM).\n"_cp.str();
  }
  // setupterm allocated this entry only for the probe; freeing it leaves nothing behind.
  del_curterm(cur_term);
  return {};
}

CursesTerminal::~CursesTerminal() {
  if (screen_) {
    // After stop() or suspend() endwin has already run, so it is called here only if curses still
    // holds the terminal.
    if (!isendwin()) endwin();
    delscreen(static_cast<SCREEN*>(screen_));
  }
}

void CursesTerminal::start() {
  if (active_) return;
  // The name must be saved before the next line changes the locale, and the locale set before
  // newterm, since curses takes its character handling from LC_CTYPE.
  savedLocale_ = currentCtypeLocale();
  utf8_ = takeTerminalLocale();
  installWindowChangeHandler();
  if (!screen_) {
    // An unknown terminal type is caught before newterm, which would leak
    // its half-made screen on that path.
    int err = 0;
    bool known = setupterm(nullptr, STDOUT_FILENO, &err) == OK;
    if (known) del_curterm(cur_term);
    SCREEN* s = known ? newterm(nullptr, stdout, stdin) : nullptr;
    if (!s) {
      // active_ is still false here, so a later stop() would return at once and never restore the
      // locale.
      restoreCtypeLocale(savedLocale_);
      std::string problem = terminalProblem();
      if (problem.empty()) problem = "Näyttöä ei voi ottaa käyttöön."_cp.str();
      while (!problem.empty() && problem.back() == '\n') problem.pop_back();
      throw TerminalError(problem);
    }
    screen_ = s;
  } else {
    // A start after stop() reuses the SCREEN kept from the first one.
    set_term(static_cast<SCREEN*>(screen_));
    reset_prog_mode();
  }
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(EscWaitMs);
  setupColours();
  cursorState_ = -1;
  erase();
  // Other output may have covered the terminal, so curses must repaint everything instead of
  // sending differences.
  clearok(curscr, TRUE);
  shownValid_ = false;
  active_ = true;
  suspended_ = false;
  // last_ is a plain pointer: the screen it names must still exist at a restart.
  if (last_) present(*last_);
}

void CursesTerminal::stop() {
  if (!active_) return;
  curs_set(1);
  endwin();
  active_ = false;
  keys_.clear();
  restoreCtypeLocale(savedLocale_);
}

void CursesTerminal::tone(unsigned, unsigned tenths) {
  if (active_ && !suspended_) beep();
  // The wait happens even when no beep sounds, so timing stays the same: 3 tenths wait 300 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(100u * tenths));
}

void CursesTerminal::suspend() {
  if (!active_ || suspended_) return;
  // Saves the raw, no-echo modes that resume() brings back with reset_prog_mode; it must come
  // before endwin.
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
