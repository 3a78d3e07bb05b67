// F1: a text file shown on the whole screen until Esc or Enter.
#include <memory>

#include "reader/commands.h"
#include "reader/session.h"
#include "toolkit/screen.h"
#include "toolkit/text_viewer.h"

namespace kvl {

void showHelp(ReaderSession& session, const std::string& fileName) {
  Screen& screen = session.screen;
  screen.openWindow(1, 1, 25, 80, Colour::Black);
  screen.setTextColor(Colour::Magenta);
  screen.setPosition(25, 30);
  screen.write("Esc - poistu ohjeesta");

  auto view = std::make_unique<TextViewer>(screen);
  view->row = 1;
  view->height = 24;
  view->load(fileName);  // a missing file leaves only the line above
  for (;;) {
    KeyCode key = screen.readKey();
    if (key == Key::Esc || key == Key::Enter) break;
    view->handleKey(key);
  }
}

}  // namespace kvl
