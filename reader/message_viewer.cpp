#include "reader/message_viewer.h"

#include <algorithm>

#include "common/message_text.h"
#include "reader/screen_text.h"

namespace kvl {

namespace {
// "(12:Yleinen) subject": the text between the first ':' and the next ')'.
std::string titleOf(const std::string& line) {
  std::size_t colon = line.find(':');
  if (colon == std::string::npos || colon >= 79) return {};
  std::string rest = line.substr(colon + 1, 79);
  std::size_t close = rest.find(')');
  if (close != std::string::npos) rest.resize(close);
  return shownText(rest.substr(0, AreaTitleLength));
}
}  // namespace

int quoteColour(std::string_view line) {
  std::string_view head = line.substr(0, 4);
  return head.find('>') != std::string_view::npos ? Colour::White : Colour::LightGray;
}

MessageViewer::MessageViewer(Screen& s) : Control(s), lines(ViewerLines) {
  column = 1;
  width = 79;
  row = 7;
  height = 19;
}

MessageViewer::LoadResult MessageViewer::loadMessage(std::string_view bbsId, long msgOffset, int lineCount) {
  ReaderBlock block;
  switch (readBlockForReader(bbsId, msgOffset, lineCount, ViewerLines, block)) {
    case ReaderBlockRead::CannotOpen: return MessageFileMissing;
    case ReaderBlockRead::OutsideFile: return MessageOutsideFile;
    case ReaderBlockRead::Loaded: break;
  }
  const int total = static_cast<int>(block.body.size());
  const int kept = block.readErrorLine < 0 ? total : block.readErrorLine;
  for (std::size_t i = 0; i < static_cast<std::size_t>(kept); ++i) lines[i] = std::move(block.body[i]);
  if (block.readErrorLine >= 0) {
    screen.tone(990, 2);
    return MessageReadError;
  }
  headerText = shownText(block.line1.substr(0, HeaderTextLength));
  areaTitle = titleOf(block.line2);
  lineTotal = total;
  topLine = 0;
  foundLine = -1;

  draw();
  if (height >= lineTotal) {
    screen.setBackground(Colour::Black);
    screen.setPosition(statusRow, PercentColumn);
    screen.writeClipped("    ");
  }
  return MessageLoaded;
}

void MessageViewer::clear() {
  foundLine = -1;
  lineTotal = 0;
  topLine = 0;
  headerText.clear();
  areaTitle.clear();
}

void MessageViewer::writeLine(int index) {
  if (index < 0 || index >= lineTotal) return;
  const std::string& line = lines[static_cast<std::size_t>(index)];
  screen.setTextColor(colourOf(index, line));
  screen.writeClipped(line);
}

void MessageViewer::draw() {
  screen.setBackground(Colour::Blue);
  std::string text;
  text.reserve(ViewerLineWidth);
  for (int i = 0; i < height; ++i) {
    const int n = topLine + i;
    if (n >= 0 && n < lineTotal)
      text = lines[static_cast<std::size_t>(n)];
    else
      text.clear();
    screen.setTextColor(colourOf(n, text));
    text.resize(ViewerLineWidth, ' ');
    screen.setPosition(row + i, 1);
    screen.write(text);
  }
  if (height < lineTotal) showPercentage();
}

int MessageViewer::colourOf(int index, std::string_view line) const {
  return index == foundLine && index < lineTotal ? Colour::Yellow : quoteColour(line);
}

void MessageViewer::showFound(int line) {
  if (line < 0 || line >= lineTotal) return;
  foundLine = line;
  // The line in view, as near the top as the last page allows.
  if (line < topLine || line >= topLine + height) topLine = lineTotal > height ? std::min(line, lineTotal - height) : 0;
  draw();
}

void MessageViewer::showPercentage() {
  if (lineTotal <= 0) return;
  const long p = (static_cast<long>(topLine) + height) * 100 / lineTotal;
  screen.setBackground(Colour::Black);
  screen.setPosition(statusRow, PercentColumn);
  if (p < 99) {
    std::string text = std::to_string(p) + "% ";
    if (p < 10) text += ' ';
    screen.setTextColor(Colour::Yellow);
    screen.writeClipped(text);
  } else {
    screen.setTextColor(Colour::LightGreen);
    screen.writeClipped("100%");
  }
}

void MessageViewer::scroll(int step) {
  const int bottom = row + height - 1;
  switch (step) {
    case -1:
      if (topLine <= 0) return;
      --topLine;
      screen.setBackground(Colour::Blue);
      screen.setWindow(row, 1, bottom, ViewerLineWidth);
      screen.scrollWindow(-1);
      screen.setPosition(1, 1);
      writeLine(topLine);
      screen.setWindow(1, 1, Screen::Rows, Screen::Columns);
      break;
    case 1:
      if (topLine + height >= lineTotal) return;
      ++topLine;
      screen.setBackground(Colour::Blue);
      screen.setWindow(row, 1, bottom, ViewerLineWidth);
      screen.scrollWindow(+1);
      screen.setWindow(1, 1, Screen::Rows, Screen::Columns);
      screen.setPosition(bottom, 1);
      writeLine(topLine + height - 1);
      break;
    case -2:
      topLine = topLine > height ? topLine - height : 0;
      draw();
      return;
    case 2:
      if (height >= lineTotal) return;
      topLine = topLine + 2 * height - 1 < lineTotal ? topLine + height : lineTotal - height;
      draw();
      return;
    default:
      return;
  }
  // Also after a switch to a window taller than the text, where the line
  // moves still run until topLine is back at 0.
  showPercentage();
}

void MessageViewer::handleKey(KeyCode key) {
  if (int step = moveStepForKey(key)) scroll(step);
}

}  // namespace kvl
