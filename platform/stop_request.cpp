/*
 * Handlers and plain calls only set flags here, and the program polls them; stop flags stay set,
 * while the window flag is cleared when taken.
 */
#include "stop_request.h"

#include <csignal>
#include <initializer_list>

namespace kvl {

namespace {
// A handler may interrupt any statement, so the shared flags are of the type C++ lets it write.
volatile std::sig_atomic_t recordedSignal = 0;
volatile std::sig_atomic_t endOfInput = 0;
volatile std::sig_atomic_t byUser = 0;
volatile std::sig_atomic_t windowChanged = 0;

extern "C" void recordStop(int sig) {
  if (recordedSignal == 0) recordedSignal = sig;
}

extern "C" void recordWindowChange(int) { windowChanged = 1; }
}  // namespace

void installStopHandlers() {
  struct sigaction sa{};
  sa.sa_handler = recordStop;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: the wait in progress returns
  for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) sigaction(sig, &sa, nullptr);
}

bool stopRequested() { return recordedSignal != 0 || endOfInput != 0 || byUser != 0; }

int stopSignal() { return recordedSignal; }

void requestStopAtEndOfInput() { endOfInput = 1; }

void requestStopByUser() { byUser = 1; }

int stopExitStatus() {
  // A signal outranks end of input: SIGHUP (1) with both set gives 129, not 1.
  if (recordedSignal != 0) return 128 + recordedSignal;
  return endOfInput != 0 ? 1 : 0;
}

void installWindowChangeHandler() {
  struct sigaction sa{};
  sa.sa_handler = recordWindowChange;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sa, nullptr);
}

bool takeWindowChangeSignal() {
  if (windowChanged == 0) return false;
  // Cleared before the caller acts, so a change arriving during its redraw is reported next time.
  windowChanged = 0;
  return true;
}

}  // namespace kvl
