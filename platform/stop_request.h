// A request to stop: a closed terminal, kill, Ctrl-C or Ctrl-\, or a
// terminal that reads only end of input. The handler only records it; each
// program sees it at its next wait, unwinds and finishes what it had
// accepted before it ends.
#pragma once

namespace kvl {

// SIGHUP, SIGTERM, SIGINT and SIGQUIT are recorded. Blocking waits are not
// restarted after them, so a wait returns and can look here.
void installStopHandlers();

bool stopRequested();
// The signal recorded first; 0 when none (or only a hang-up seen as end of input).
int stopSignal();
// The terminal has gone away without a signal.
void requestStopAtEndOfInput();
// The user asked to end where no screen can be shown (Esc on the
// too-small notice): a stop like the others, with exit status 0.
void requestStopByUser();
// The exit status after a stop: 128 + the signal, 1 for end of input only,
// 0 when the user asked for it.
int stopExitStatus();

// SIGWINCH is recorded too, by the screen program, without interrupting
// anything (the waits restart); true once after each change of the window.
void installWindowChangeHandler();
bool takeWindowChangeSignal();

}  // namespace kvl
