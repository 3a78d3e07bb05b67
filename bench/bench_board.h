// The full board the reader's benchmarks run over, written by the tests'
// board builder: BENCH, 1305 messages in 12 areas, each message's body
// given by the benchmark; and a reading session over it.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "reader/message_list.h"
#include "reader/message_viewer.h"
#include "reader/session.h"
#include "tests/support/board.h"
#include "tests/support/temp_install.h"

namespace kvl::bench {

inline constexpr int BoardAreas = 12;

// Writes the board into `dir`DATA/ (`dir` empty or ending in '/'); message
// i, 0-based, gets the body lines `body(i)`.
inline void writeFullBoard(const std::string& dir, const std::function<std::vector<std::string>(int)>& body) {
  test::Board board;
  board.id = "BENCH";
  board.name = "Mittauslauta";
  board.userName.clear();
  board.packetTime = "12-20-2026,21:05:00";
  for (int i = 0; i < MaxMessages; ++i) {
    const int area = 1 + i * BoardAreas / MaxMessages;
    board.areas.emplace(area, "Alue " + std::to_string(area));
    test::TestMessage& m = board.add(area, 0);
    m.from = "Kirjoittaja " + std::to_string(i % 40);
    m.to = "KAIKKI";
    m.subject = "Aihe " + std::to_string(i % 97);
    m.date = "20.12.26";
    m.number = test::padded(std::to_string(i + 1), 7);
    m.body = body(i);
  }
  board.write(dir);
}

// A fresh installation directory made current, the full board in its DATA/,
// and a session with its list and viewer on `terminal`, as the reading loop
// wants them; the directory is removed at the end.
class FullBoardSession {
 public:
  FullBoardSession(std::string_view prefix, Terminal& terminal,
                   const std::function<std::vector<std::string>(int)>& body)
      : screen(terminal), installDir_(prefix) {
    if (!installDir_.entered()) std::exit(2);
    writeFullBoard("", body);
    session = std::make_unique<ReaderSession>(screen);
    list = std::make_unique<MessageList>(screen, *session);
    viewer = std::make_unique<MessageViewer>(screen);
    session->list = list.get();
    session->viewer = viewer.get();
    session->currentBbsId = "BENCH";
  }
  FullBoardSession(const FullBoardSession&) = delete;
  FullBoardSession& operator=(const FullBoardSession&) = delete;

  Screen screen;
  std::unique_ptr<ReaderSession> session;
  std::unique_ptr<MessageList> list;
  std::unique_ptr<MessageViewer> viewer;

 private:
  test::CurrentInstallDir installDir_;
};

}  // namespace kvl::bench
