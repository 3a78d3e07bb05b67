// Message bases with dead texts for the compaction tests, written by the
// shared board builder (tests/support/board.h).
#pragma once

#include <string>
#include <vector>

#include "common/message_entry.h"
#include "common/message_text.h"

namespace kvl::test {

// One message as the text file holds it.
struct FixtureMessage {
  MessageEntry entry;  // msgOffset set when the block is appended
  TextBlock block;     // the header lines and the lineCount body lines
  std::string closing; // the closing line an import writes after the body
};

// `count` messages of various shapes; message i has i % 7 body lines.
std::vector<FixtureMessage> makeMessages(int count, int area = 1);

// The .INF, .BBS, .IND and .MSG of a board in `installDir`/DATA/. The
// text file holds every message's block; the index only the records of
// `kept` (positions into `messages`), in that order. Sets each entry's
// msgOffset to where its block starts.
void writeBoard(const std::string& installDir, const std::string& bbsId, const std::string& bbsName,
                std::vector<FixtureMessage>& messages, const std::vector<int>& kept);

// The text file a compaction must produce for these messages in this order:
// each block's header lines and body lines (a block without body lines
// keeps its header lines), without the closing lines.
std::string compactedText(const std::vector<FixtureMessage>& messages, const std::vector<int>& order);

}  // namespace kvl::test
