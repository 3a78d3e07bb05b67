#include "reader/replies/current_text.h"

#include <algorithm>

#include "common/bbs_id.h"
#include "platform/file_io.h"
#include "platform/text_reader.h"
#include "reader/message_viewer.h"
#include "reader/session.h"

namespace kvl {

namespace {
constexpr std::size_t LineWidth = ViewerLineWidth;
constexpr std::size_t HeaderWidth = HeaderTextLength;
constexpr std::size_t ReadWidth = 255;

// A body line as the viewer stores it: its first 79 characters, a bare CR
// shown as a blank.
std::string storedLine(const std::string& line) {
  std::string out = line.substr(0, LineWidth);
  for (char& c : out)
    if (c == '\r') c = ' ';
  return out;
}
}  // namespace

bool readCurrentText(const ReaderSession& session, MessageText& text) {
  text = MessageText{};
  if (session.messageCount <= 0 || session.current < 0 || session.current >= session.messageCount)
    return false;
  if (!isValidBbsId(session.currentBbsId)) return false;
  const MessageEntry& entry = session.messages[static_cast<std::size_t>(session.current)];
  const std::string path = dataFilePath(session.currentBbsId, ".MSG");
  TextReader in;
  if (!in.open(path)) return false;
  // Read as the viewer reads it: the same offset check and line limits.
  if (entry.msgOffset < 0 || entry.msgOffset > fileSize(path) || !in.seek(entry.msgOffset)) return false;
  text.headerText = in.readLine(LineWidth).substr(0, HeaderWidth);
  in.readLine(ReadWidth);  // "(area:name) subject"
  int count = std::min<int>(std::max<int>(entry.lineCount, 0), ViewerLines);
  text.lines.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) text.lines.push_back(storedLine(in.readLine(ReadWidth)));
  return true;
}

}  // namespace kvl
