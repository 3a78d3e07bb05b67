/*
 * Runs the reader from start-up to exit status: program start, configuration and terminal are
 * checked in turn, and a failure in one ends the program before the screen is made.
 */
#include <string>

#include "common/config.h"
#include "common/startup.h"
#include "common/usage_texts.h"
#include "common/version_stamps.h"
#include "platform/console.h"
#include "reader/reader_program.h"
#include "toolkit/curses_terminal.h"
#include "toolkit/screen.h"

int main(int argc, char** argv) {
  if (auto status = kvl::beginProgram(argc, argv, {kvl::ReaderStamp, kvl::ReaderUsage})) return *status;
  kvl::Config config;
  if (kvl::readReaderConfig(config) != kvl::ConfigResult::Ok) return kvl::ReaderConfigExit;
  // Without a usable terminal there is no screen to draw on.
  std::string problem = kvl::terminalProblem();
  if (!problem.empty()) {
    kvl::console::write(problem);
    return 2;
  }
  kvl::CursesTerminal terminal;
  kvl::Screen screen(terminal);
  try {
    return kvl::runReader(screen, config);
  } catch (const kvl::TerminalError& e) {
    // The terminal is declared outside the try block and is still running here; it is stopped
    // first so that the message reaches the ordinary console.
    terminal.stop();
    kvl::console::write(e.what());
    kvl::console::write("\n");
    return 2;
  }
}
