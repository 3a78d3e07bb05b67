/*
 * Builds the control file and the stored message base of the FUZZ board, and checks that base
 * after an import. DefinedAreas feeds both builders, so packet and stored board define the same
 * areas under the same names. A harness stores the board first, imports, then checks.
 */
#include "fuzz/board_fixture.h"

#include "common/bbs_id.h"
#include "fuzz/fuzz_support.h"

namespace kvl::fuzz {

namespace {
constexpr int DefinedAreas[] = {0, 1, 2, 3, 4, 999};
}

std::string controlFile(int messages) {
  std::string c =
      "Fuzz BBS\r\nHelsinki\r\n09-123\r\nSysop Sepi, Sysop\r\n00000,FUZZ\r\n"
      "01-15-1997,21:45:02\r\nMATTI MEIKALAINEN\r\n\r\n0\r\n";
  // The 5 is the number of areas less one, as the format wants it: DefinedAreas has six, so the
  // two change together.
  c += std::to_string(messages) + "\r\n5\r\n";
  for (int a : DefinedAreas) c += std::to_string(a) + "\r\nAlue " + std::to_string(a) + "\r\n";
  c += "HELLO\r\nNEWS\r\nGOODBYE\r\n";
  return c;
}

test::Board writeStoredBoard(int perArea) {
  test::Board board;
  board.id = BoardId;
  board.packetTime = "01-14-1997,21:45:02";  // a day before controlFile's packet: not taken as imported already
  for (int a : DefinedAreas) board.areas[a] = "Alue " + std::to_string(a);
  for (int a = 0; a < 4; ++a) {
    for (int i = 0; i < perArea; ++i) {
      test::TestMessage& m = board.add(a, 0);
      m.from = "Lahettaja";
      m.subject = "Aihe " + std::to_string(i);
    }
  }
  board.write("");
  return board;
}

void checkBaseConsistent() {
  const std::string why = test::baseInconsistency(DataDir, BoardId);
  if (!why.empty()) violated(why.c_str());
}

}  // namespace kvl::fuzz
