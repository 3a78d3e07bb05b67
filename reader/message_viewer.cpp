#include "reader/message_viewer.h"

#include "common/bbs_id.h"
#include "platform/file_io.h"
#include "platform/text_reader.h"
#include "reader/screen_text.h"

namespace kvl {

namespace {
constexpr std::size_t BodyReadLimit = 255;
constexpr std::size_t LineTwoLimit = 255;

void storeLine(std::string& slot, const std::string& line) {
  slot.assign(line, 0, ViewerLineWidth);
  // A bare CR would move the cursor when the line is written.
  for (char& c : slot)
    if (c == '\r') c = ' ';
}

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

int MessageViewer::loadMessage(std::string_view bbsId, long msgOffset, int lineCount) {
  const std::string path = dataFilePath(bbsId, ".MSG");
  TextReader in;
  if (!in.open(path)) return 1;
  // The position must lie within the file; seeking past its end would
  // succeed and read nothing.
  if (msgOffset < 0 || msgOffset > fileSize(path) || !in.seek(msgOffset)) return 2;

  std::string header = in.readLine(79);
  std::string second = in.readLine(LineTwoLimit);
  const int total = lineCount < 0 ? 0 : (lineCount > ViewerLines ? ViewerLines : lineCount);
  for (int i = 0; i < total; ++i) {
    std::string line = in.readLine(BodyReadLimit);
    if (in.ioError()) {
      screen.tone(990, 2);
      return 3;
    }
    storeLine(lines[static_cast<std::size_t>(i)], line);
  }
  headerText = shownText(header.substr(0, HeaderTextLength));
  areaTitle = titleOf(second);
  lineTotal = total;
  topLine = 0;
  in.close();

  draw();
  if (height >= lineTotal) {
    screen.setBackground(Colour::Black);
    screen.setPosition(statusRow, 77);
    screen.writeClipped("    ");
  }
  return 0;
}

void MessageViewer::clear() {
  lineTotal = 0;
  topLine = 0;
  headerText.clear();
  areaTitle.clear();
}

void MessageViewer::writeLine(int index) {
  if (index < 0 || index >= lineTotal) return;
  const std::string& line = lines[static_cast<std::size_t>(index)];
  screen.setTextColor(quoteColour(line));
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
    screen.setTextColor(quoteColour(text));
    text.resize(ViewerLineWidth, ' ');
    screen.setPosition(row + i, 1);
    screen.write(text);
  }
  if (height < lineTotal) showPercentage();
}

void MessageViewer::showPercentage() {
  if (lineTotal <= 0) return;
  const long p = (static_cast<long>(topLine) + height) * 100 / lineTotal;
  screen.setBackground(Colour::Black);
  screen.setPosition(statusRow, 77);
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
