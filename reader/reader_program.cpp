#include "reader/reader_program.h"

#include <memory>

#include "common/bbs_id.h"
#include "common/config.h"
#include "reader/bbs_menu.h"
#include "reader/message_list.h"
#include "reader/message_viewer.h"
#include "reader/reading_loop.h"
#include "reader/session.h"

namespace kvl {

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
    readingLoop(*session);
  }

  screen.setWindow(1, 1, Screen::Rows, Screen::Columns);
  screen.setVideoMode(VideoMode::StartupMode);
  screen.setCursorShape(CursorUnderline);
  return 0;
}

}  // namespace kvl
