// Finding a message on the open board: by a text, the next unread one, the
// next one addressed to the user. Each goes from the message after the
// current one to the end of the board, then from the first message up to
// and including the current one; deleted messages are passed over.
#pragma once

#include <cstdint>
#include <memory>

#include "common/message_text.h"
#include "platform/mapped_file.h"

namespace kvl {

struct ReaderSession;
class FoldedText;

struct SearchHit {
  int index = -1;  // the message found, -1 for none
  int line = -1;   // its first matching body line, -1 when only a header field matched
};

// The open board's .MSG kept between searches: mapped at the first one
// (its pages read as they are searched and kept by the system), with where
// each block ends. Neither changes while a board is read.
struct BoardText {
  MappedFile file;
  std::unique_ptr<BlockRanges> ranges;
  bool tried = false;  // opened, or found not to open
};

// A message matches when the text occurs in its sender, addressee or
// subject, or in a body line the viewer shows (kludge lines only when
// `kludgesShown`). The blocks are searched in the kept text; only a block
// that holds the text is read again line by line, to tell which line shows
// it.
SearchHit searchBoard(ReaderSession& session, const FoldedText& text, bool kludgesShown, BoardText& kept);

// The next present message with all of `flags` set (`wantSet`) or all of
// them clear; -1 for none.
int nextMessageWith(const ReaderSession& session, std::uint8_t flags, bool wantSet);

}  // namespace kvl
