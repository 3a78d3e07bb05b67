// F1: a text file shown on the whole screen until Esc or Enter.
#include <memory>

#include "reader/commands.h"
#include "reader/session.h"
#include "toolkit/screen.h"
#include "toolkit/text_viewer.h"

namespace kvl {

void showHelp(ReaderSession& session, const std::string& fileName) {
  Screen& screen = session.screen;
  // The text on every row but the last, which holds the way out.
  auto frame = [&screen] {
    screen.openFullWindow(Colour::Black);
    screen.setTextColor(Colour::Magenta);
    screen.setPosition(screen.rows(), 30 + screen.columnShift());
    screen.write("Esc - poistu ohjeesta");
  };
  frame();

  auto view = std::make_unique<TextViewer>(screen);
  view->row = 1;
  view->height = static_cast<std::int16_t>(screen.rows() - 1);
  // A missing file leaves only the line above.
  const bool loaded = view->load(fileName) == TextViewer::LoadResult::Loaded;
  Screen::RedrawScope redraw(screen, [&] {
    frame();
    view->height = static_cast<std::int16_t>(screen.rows() - 1);
    if (loaded) view->draw();
  });
  for (;;) {
    KeyCode key = screen.readKey();
    if (key == Key::Esc || key == Key::Enter) break;
    view->handleKey(key);
  }
}

}  // namespace kvl
