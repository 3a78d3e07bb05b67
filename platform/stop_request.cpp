#include "stop_request.h"

#include <csignal>
#include <initializer_list>

namespace kvl {

namespace {
volatile std::sig_atomic_t recordedSignal = 0;
volatile std::sig_atomic_t endOfInput = 0;

extern "C" void recordStop(int sig) {
  if (recordedSignal == 0) recordedSignal = sig;
}
}  // namespace

void installStopHandlers() {
  struct sigaction sa{};
  sa.sa_handler = recordStop;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: the wait in progress returns
  for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) sigaction(sig, &sa, nullptr);
}

bool stopRequested() { return recordedSignal != 0 || endOfInput != 0; }

int stopSignal() { return recordedSignal; }

void requestStopAtEndOfInput() { endOfInput = 1; }

int stopExitStatus() { return recordedSignal != 0 ? 128 + recordedSignal : 1; }

}  // namespace kvl
