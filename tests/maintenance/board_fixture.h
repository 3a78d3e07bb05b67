// Message bases with dead texts for the compaction tests, on the shared
// board builder (tests/support/board.h).
#pragma once

#include <string>
#include <vector>

#include "common/message_text.h"
#include "tests/support/board.h"

namespace kvl::test {

// `count` messages of various shapes in `area`; message i has i % 7 body
// lines. The board's identifier and name are set by writeBoard.
Board compactionBoard(int count, int area = 1);

// The board's .INF, .BBS, .IND and .MSG in `installDir`/DATA/ as `bbsId`.
// The text file holds every message's block; the index only the records of
// `kept` (positions into board.messages), in that order.
void writeBoard(const std::string& installDir, const std::string& bbsId, const std::string& bbsName, Board& board,
                const std::vector<int>& kept);

// Message i's header lines and body lines as the text file holds them.
TextBlock blockOf(Board& board, int i);

// The text file a compaction must produce for these messages in this order:
// each block's header lines and body lines (a block without body lines
// keeps its header lines), without the closing lines.
std::string compactedText(Board& board, const std::vector<int>& order);

}  // namespace kvl::test
