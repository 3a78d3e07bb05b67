#include "reader/replies/current_text.h"

#include <algorithm>

#include "common/bbs_id.h"
#include "platform/text_reader.h"
#include "reader/message_viewer.h"
#include "reader/session.h"

namespace kvl {

namespace {
constexpr std::size_t LineWidth = ViewerLineWidth;
constexpr std::size_t HeaderWidth = HeaderTextLength;
constexpr std::size_t BodyReadWidth = 255;
}  // namespace

bool readCurrentText(const ReaderSession& session, MessageText& text) {
  text = MessageText{};
  if (session.messageCount <= 0 || session.current < 0 || session.current >= session.messageCount)
    return false;
  if (!isValidBbsId(session.currentBbsId)) return false;
  const MessageEntry& entry = session.messages[static_cast<std::size_t>(session.current)];
  TextReader in;
  if (!in.open(dataFilePath(session.currentBbsId, ".MSG"))) return false;
  if (!in.seek(entry.msgOffset)) return false;
  text.headerText = in.readLine(LineWidth).substr(0, HeaderWidth);
  // Line 2, "(area:name) subject", is split the way the viewer splits it.
  in.readUntil(':', LineWidth);
  in.readUntil(')', LineWidth);
  in.readLine(static_cast<std::size_t>(-1));
  int count = std::min<int>(std::max<int>(entry.lineCount, 0), ViewerLines);
  text.lines.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    std::string line = in.readLine(BodyReadWidth);
    if (line.size() > LineWidth) line.resize(LineWidth);
    text.lines.push_back(std::move(line));
  }
  return true;
}

}  // namespace kvl
