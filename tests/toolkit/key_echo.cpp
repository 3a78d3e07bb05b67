// Test program for the terminal: draws line and block characters in colour,
// then shows every key code it reads until 'q'. Each code also goes to the
// file named by the first argument, one per line, then "END".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/cp437.h"
#include "toolkit/curses_terminal.h"
#include "toolkit/screen.h"

using namespace kvl;
using namespace kvl::literals;

int main(int argc, char** argv) {
  if (!haveTerminal()) {
    console::write(noTerminalMessage());
    return 2;
  }
  std::FILE* log = argc > 1 ? std::fopen(argv[1], "w") : nullptr;
  CursesTerminal terminal;
  Screen screen(terminal);
  try {
    screen.setVideoMode(VideoMode::Text80x25);
  } catch (const TerminalError& e) {
    console::write(e.what());
    console::write("\n");
    return 3;
  }
  std::string codes;
  // Drawn again whenever the window changes size.
  auto draw = [&] {
    screen.setCursorShape(CursorHidden);
    screen.setBackground(1);
    screen.setTextColor(15);
    screen.clearScreen();
    screen.write("╔══╤══╗ ░▒▓█▄▀■ äöÄÖ ½"_cp);
    screen.setPosition(2, 1);
    screen.write("║ KEYS ║"_cp);
    screen.setPosition(3, 1);
    screen.write("╚══╧══╝"_cp);
    screen.setBackground(5);
    screen.setTextColor(30);
    screen.setPosition(1, 60);
    screen.write("READY");
    screen.setBackground(0);
    screen.setTextColor(7);
    screen.setPosition(25, 1);
    screen.write("bottom row");
    // The last cell of the screen, which a terminal of exactly 80 x 25 must show
    // without scrolling.
    screen.setPosition(25, 80);
    screen.writeClipped("Z");
    screen.setPosition(5, 1);
    if (!codes.empty()) {
      screen.setWindow(5, 1, 20, 80);
      screen.setTextColor(14);
      screen.clearWindow();
      screen.write("CODES " + codes);
      screen.setWindow(1, 1, 25, 80);
    }
  };
  draw();
  Screen::RedrawScope redraw(screen, draw);
  for (;;) {
    KeyCode key = screen.readKey();
    if (key == 'q') break;
    if (key == 's') {
      // A child program on the terminal, as the reader runs the user's editor.
      screen.suspend();
      int status = std::system("echo CHILD-RAN; sleep 1");
      screen.resume();
      (void)status;
      continue;
    }
    if (log) {
      std::fprintf(log, "%u\n", static_cast<unsigned>(key));
      std::fflush(log);
    }
    codes += std::to_string(key) + " ";
    screen.setWindow(5, 1, 20, 80);
    screen.setTextColor(14);
    screen.clearWindow();
    screen.write("CODES " + codes);
    screen.setWindow(1, 1, 25, 80);
  }
  screen.setVideoMode(VideoMode::StartupMode);
  if (log) {
    std::fputs("END\n", log);
    std::fclose(log);
  }
  std::puts("terminal restored");
  return 0;
}
