#include "reader/reader_program.h"

#include <memory>

#include "common/bbs_id.h"
#include "common/config.h"
#include "platform/cp437.h"
#include "platform/file_lock.h"
#include "platform/stop_request.h"
#include "reader/bbs_menu.h"
#include "reader/message_list.h"
#include "reader/message_viewer.h"
#include "reader/reading_loop.h"
#include "reader/session.h"
#include "toolkit/screen.h"

namespace kvl {

namespace {
using namespace literals;

// Over the menu, until a key: the chosen board is open in another program.
void showBoardInUse(Screen& screen, const std::string& version) {
  auto note = [&screen] {
    screen.setFullWindow();
    screen.setBackground(Colour::Red);
    screen.setTextColor(Colour::White);
    screen.setPosition(screen.rows(), 4);
    screen.write(" Tämä BBS on toisen ohjelman käytössä. Paina jotain näppäintä "_cp);
  };
  note();
  Screen::RedrawScope redraw(screen, [&] {
    drawTitleScreen(screen, version);
    note();
  });
  screen.readKey();
}
}  // namespace

int runReader(Screen& screen, const Config& config) {
  auto session = std::make_unique<ReaderSession>(screen);
  session->config = config;
  auto list = std::make_unique<MessageList>(screen, *session);
  auto viewer = std::make_unique<MessageViewer>(screen);
  session->list = list.get();
  session->viewer = viewer.get();

  for (;;) {
    if (bbsMenu(*session) != MenuResult::Chosen) break;
    // An identifier that could lead a file name out of DATA/ is never used.
    if (!isValidBbsId(session->currentBbsId)) continue;
    // The board stays locked from its opening to its write-back, so that
    // the importer or the cleaner run in another terminal leaves it alone.
    FileLock lock;
    if (!lock.tryAcquire(boardLockPath(session->currentBbsId)) && lock.busy()) {
      showBoardInUse(screen, session->config.version);
      continue;
    }
    readingLoop(*session);
    // The board is written back; a stop ends the program here.
    if (stopRequested()) break;
  }

  screen.setFullWindow();
  screen.setVideoMode(VideoMode::StartupMode);
  screen.setCursorShape(CursorUnderline);
  return stopRequested() ? stopExitStatus() : 0;
}

}  // namespace kvl
