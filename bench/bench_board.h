// The full board the reader's benchmarks run over, written by the tests'
// board builder: BENCH, 1305 messages in 12 areas, each message's body
// given by the benchmark.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/board.h"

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

}  // namespace kvl::bench
