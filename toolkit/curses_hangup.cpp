// A terminal that has gone away: reads fail at once, for ever.
#include <poll.h>
#include <unistd.h>

#include <cstdlib>

#include "toolkit/curses_terminal.h"

namespace kvl {

namespace {
// Esc after Esc backs the program out of its screens; one that keeps
// reading after this many is given up.
constexpr int MaxHangupReads = 1000;
}  // namespace

bool CursesTerminal::hungUp() {
  struct pollfd pfd{STDIN_FILENO, POLLIN, 0};
  if (poll(&pfd, 1, 0) <= 0 || !(pfd.revents & (POLLHUP | POLLNVAL | POLLERR))) return false;
  if (++hangups_ > MaxHangupReads) {
    stop();
    std::_Exit(1);
  }
  return true;
}

}  // namespace kvl
