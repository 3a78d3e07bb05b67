// A terminal that has gone away: reads fail at once, for ever. It is taken
// as a request to stop, so the program unwinds and writes back what it holds.
#include <poll.h>
#include <unistd.h>

#include "platform/stop_request.h"
#include "toolkit/curses_terminal.h"

namespace kvl {

bool CursesTerminal::hungUp() {
  struct pollfd pfd{STDIN_FILENO, POLLIN, 0};
  if (poll(&pfd, 1, 0) <= 0 || !(pfd.revents & (POLLHUP | POLLNVAL | POLLERR))) return false;
  requestStopAtEndOfInput();
  return true;
}

}  // namespace kvl
