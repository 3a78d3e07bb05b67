#include "reader/search/board_search.h"

#include <string>
#include <string_view>
#include <vector>

#include "common/bbs_id.h"
#include "common/body_lines.h"
#include "common/message_text.h"
#include "reader/line_wrap.h"
#include "reader/message_viewer.h"
#include "reader/search/folded_text.h"
#include "reader/session.h"

namespace kvl {

namespace {

std::string_view field(const char* text) { return std::string_view(text); }

bool headerMatches(const MessageEntry& e, const FoldedText& text) {
  return text.foundIn(field(e.from)) || text.foundIn(field(e.to)) || text.foundIn(field(e.subject));
}

// The first body line of the block that the viewer shows with the text in
// it, read as the viewer reads it; -1 for none.
int matchingLine(const ReaderSession& session, const MessageEntry& e, const FoldedText& text,
                 bool kludgesShown) {
  ReaderBlock block;
  if (readBlockForReader(session.currentBbsId, e.msgOffset, e.lineCount, ViewerLines, block) !=
      ReaderBlockRead::Loaded)
    return -1;
  KludgeFilter kludges;
  for (std::size_t i = 0; i < block.body.size(); ++i) {
    std::string& line = block.body[i];
    const bool hidden = kludges.isKludge(line) && !kludgesShown;
    if (hidden) continue;
    expandTabs(line);  // as the viewer shows it
    if (text.foundIn(line)) return static_cast<int>(i);
  }
  return -1;
}

// Calls `test` on each present entry in search order; the first index it
// accepts, or -1.
template <class Test>
int inSearchOrder(const ReaderSession& session, Test test) {
  const int count = session.messageCount;
  if (count <= 0) return -1;
  for (int k = 1; k <= count; ++k) {
    const int i = (session.current + k) % count;
    const MessageEntry& e = session.messages[static_cast<std::size_t>(i)];
    if ((e.flags & MessageFlag::Present) && test(e)) return i;
  }
  return -1;
}

}  // namespace

SearchHit searchBoard(ReaderSession& session, const FoldedText& text, bool kludgesShown, BoardText& kept) {
  SearchHit hit;
  if (text.empty() || session.messageCount <= 0) return hit;
  if (!kept.tried) {
    kept.tried = true;
    // Without the file only the header fields are searched.
    kept.file.open(boardFilePath(session.currentBbsId, BoardFile::Text), false, true);
    std::vector<long> offsets;
    offsets.reserve(static_cast<std::size_t>(session.messageCount));
    for (int i = 0; i < session.messageCount; ++i)
      offsets.push_back(session.messages[static_cast<std::size_t>(i)].msgOffset);
    kept.ranges = std::make_unique<BlockRanges>(std::move(offsets), static_cast<long>(kept.file.size()));
  }
  const std::string_view all = kept.file.bytes();
  const BlockRanges& ranges = *kept.ranges;

  hit.index = inSearchOrder(session, [&](const MessageEntry& e) {
    hit.line = -1;
    const long begin = e.msgOffset;
    std::string_view blockBytes;
    if (begin >= 0 && begin < static_cast<long>(all.size()))
      blockBytes = all.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(ranges.endOf(begin) - begin));
    // A blank of the text may be a tab of the block, shown as blanks.
    const bool inBlock = !blockBytes.empty() &&
                         (text.foundIn(blockBytes) ||
                          (text.hasBlank() && blockBytes.find('\t') != std::string_view::npos));
    // The bytes can also lie in the block's first two lines, its closing
    // line, a hidden line or past what the viewer holds: the block's lines
    // decide.
    if (inBlock) hit.line = matchingLine(session, e, text, kludgesShown);
    return hit.line >= 0 || headerMatches(e, text);
  });
  return hit;
}

int nextMessageWith(const ReaderSession& session, std::uint8_t flags, bool wantSet) {
  // The next unread message and the next one to the user come from the
  // indexes kept with the flags.
  const MessageBits* bits = nullptr;
  if (flags == MessageFlag::Read && !wantSet) bits = &session.finder.unread;
  if (flags == MessageFlag::Personal && wantSet) bits = &session.finder.personal;
  if (bits && session.finder.count == session.messageCount && session.messageCount > 0) {
    int found = bits->nextFrom(session.current + 1);
    if (found < 0) found = bits->nextFrom(0);
    if (found < 0) return -1;
    const MessageEntry& e = session.messages[static_cast<std::size_t>(found)];
    const bool matches = (e.flags & MessageFlag::Present) && (wantSet ? (e.flags & flags) == flags : (e.flags & flags) == 0);
    if (found < session.messageCount && matches) return found;
    // Flags changed past the index: the plain walk decides.
  }
  return inSearchOrder(session, [&](const MessageEntry& e) {
    return wantSet ? (e.flags & flags) == flags : (e.flags & flags) == 0;
  });
}

}  // namespace kvl
