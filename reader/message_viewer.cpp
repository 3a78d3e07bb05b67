#include "reader/message_viewer.h"

#include <algorithm>

#include "common/body_lines.h"
#include "common/message_text.h"
#include "reader/line_wrap.h"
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

MessageViewer::MessageViewer(Screen& s) : Control(s) {
  column = 1;
  width = 79;
  row = 7;
  height = 19;
}

void MessageViewer::buildRows() {
  // Made anew, so a long message read before keeps no room.
  std::vector<ViewerRow> rows;
  rows.reserve(static_cast<std::size_t>(lineTotal));
  wrapWidth_ = screen.columns() - 1;
  const std::size_t rowWidth = static_cast<std::size_t>(wrapWidth_);
  const int filled = filled_;
  for (int i = 0; i < filled; ++i) {
    if (kludge_[static_cast<std::size_t>(i)] && !showKludges_) continue;
    forEachRow(lines[static_cast<std::size_t>(i)], rowWidth, [&](std::size_t start, std::size_t n) {
      rows.push_back({i, static_cast<int>(start), static_cast<int>(n)});
    });
  }
  // The empty lines at the end, one empty row each, made at once.
  const std::size_t first = rows.size();
  rows.resize(first + static_cast<std::size_t>(lineTotal - filled), ViewerRow{0, 0, 0});
  for (std::size_t k = first; k < rows.size(); ++k) rows[k].line = filled + static_cast<int>(k - first);
  rows_ = std::move(rows);
}

MessageViewer::LoadResult MessageViewer::loadMessage(std::string_view bbsId, long msgOffset, int lineCount) {
  ReaderBlock block;
  switch (readBlockForReader(bbsId, msgOffset, lineCount, ViewerLines, block)) {
    case ReaderBlockRead::CannotOpen: return LoadResult::FileMissing;
    case ReaderBlockRead::OutsideFile: return LoadResult::OutsideFile;
    case ReaderBlockRead::Loaded: break;
  }
  const int total = static_cast<int>(block.body.size());
  if (block.readErrorLine >= 0) {
    // The lines read so far replace the first ones; the rows still show
    // the old text.
    const std::size_t kept = static_cast<std::size_t>(block.readErrorLine);
    if (lines.size() < kept) lines.resize(kept);
    for (std::size_t i = 0; i < kept; ++i) {
      lines[i] = std::move(block.body[i]);
      expandTabs(lines[i]);
    }
    filled_ = std::max(filled_, std::min(static_cast<int>(kept), lineTotal));
    screen.tone(990, 2);
    return LoadResult::ReadError;
  }
  // The buffer is the message's own: a long message read before leaves no
  // room behind.
  lines = std::move(block.body);
  headerText = shownText(block.line1.substr(0, HeaderTextLength));
  areaTitle = titleOf(block.line2);
  takeLines(total, block.readLines);
  drawWithPercentage();
  return LoadResult::Loaded;
}

void MessageViewer::takeLines(int total, int filledAtMost) {
  lineTotal = std::clamp(total, 0, ViewerLines);
  if (lines.size() < static_cast<std::size_t>(lineTotal)) lines.resize(static_cast<std::size_t>(lineTotal));
  kludge_ = std::vector<unsigned char>(static_cast<std::size_t>(lineTotal), 0);
  // A record's line count may reach far past what its text holds (a damaged
  // index, a text cut short): the loops over the lines stop at the last one
  // that is not empty. An empty line has no tab and is never a kludge line.
  filled_ = std::clamp(filledAtMost, 0, lineTotal);
  while (filled_ > 0 && lines[static_cast<std::size_t>(filled_ - 1)].empty()) --filled_;
  KludgeFilter filter;
  for (int i = 0; i < filled_; ++i) {
    std::string& line = lines[static_cast<std::size_t>(i)];
    expandTabs(line);
    kludge_[static_cast<std::size_t>(i)] = filter.isKludge(line);
  }
  buildRows();
  topRow = 0;
  foundLine = -1;
}

int MessageViewer::percentColumn() const { return PercentColumn + screen.columns() - Screen::Columns; }

void MessageViewer::fitWidth() {
  if (wrapWidth_ == screen.columns() - 1) return;
  const int topLine = topRow < rowTotal() ? rows_[static_cast<std::size_t>(topRow)].line : lineTotal;
  buildRows();
  setTopRowClamped(firstRowFrom(topLine));
}

void MessageViewer::drawWithPercentage() {
  draw();
  if (height >= rowTotal()) {
    screen.setBackground(Colour::Black);
    screen.setPosition(statusRow, percentColumn());
    screen.writeClipped("    ");
  }
}

void MessageViewer::toggleKludges() {
  // The line at the top stays in view when it is still shown.
  const int topLine = topRow < rowTotal() ? rows_[static_cast<std::size_t>(topRow)].line : lineTotal;
  showKludges_ = !showKludges_;
  buildRows();
  setTopRowClamped(firstRowFrom(topLine));
  drawWithPercentage();
}

// Rows go in line order, so the first row of a line shown is also the first
// row at or after it.
int MessageViewer::firstRowFrom(int line) const {
  int first = 0;
  while (first < rowTotal() && rows_[static_cast<std::size_t>(first)].line < line) ++first;
  return first;
}

void MessageViewer::setTopRowClamped(int first) {
  topRow = rowTotal() > height ? std::min(first, rowTotal() - height) : 0;
}

void MessageViewer::clear() {
  foundLine = -1;
  lineTotal = 0;
  filled_ = 0;
  topRow = 0;
  showKludges_ = false;
  rows_ = {};
  headerText.clear();
  areaTitle.clear();
}

// After a read error the first lines may have changed under the rows: a
// piece is cut to what its line still holds.
std::string_view MessageViewer::rowText(int index) const {
  if (index < 0 || index >= rowTotal()) return {};
  const ViewerRow& r = rows_[static_cast<std::size_t>(index)];
  std::string_view line = lines[static_cast<std::size_t>(r.line)];
  const std::size_t start = std::min<std::size_t>(static_cast<std::size_t>(r.start), line.size());
  return line.substr(start, static_cast<std::size_t>(r.length));
}

int MessageViewer::rowColour(int index) const {
  if (index < 0 || index >= rowTotal()) return Colour::LightGray;
  const int line = rows_[static_cast<std::size_t>(index)].line;
  return line == foundLine ? Colour::Yellow : quoteColour(lines[static_cast<std::size_t>(line)]);
}

void MessageViewer::writeRow(int index) {
  if (index < 0 || index >= rowTotal()) return;
  screen.setTextColor(rowColour(index));
  screen.writeClipped(rowText(index));
}

void MessageViewer::showFound(int line) {
  const int first = firstRowFrom(line);
  if (first == rowTotal() || rows_[static_cast<std::size_t>(first)].line != line) return;  // hidden, or not held
  foundLine = line;
  // In view, as near the top as the last page allows.
  if (first < topRow || first >= topRow + height) setTopRowClamped(first);
  draw();
}

void MessageViewer::draw() {
  fitWidth();
  screen.setBackground(Colour::Blue);
  std::string text;
  text.reserve(static_cast<std::size_t>(wrapWidth_));
  for (int i = 0; i < height; ++i) {
    const int n = topRow + i;
    int colour = Colour::LightGray;
    text.clear();
    if (n >= 0 && n < rowTotal()) {
      text = rowText(n);
      colour = rowColour(n);
    }
    screen.setTextColor(colour);
    text.resize(static_cast<std::size_t>(wrapWidth_), ' ');
    screen.setPosition(row + i, 1);
    screen.write(text);
  }
  if (height < rowTotal()) showPercentage();
}

void MessageViewer::showPercentage() {
  if (rowTotal() <= 0) return;
  const long p = (static_cast<long>(topRow) + height) * 100 / rowTotal();
  screen.setBackground(Colour::Black);
  screen.setPosition(statusRow, percentColumn());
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
  const int total = rowTotal();
  switch (step) {
    case -1:
      if (topRow <= 0) return;
      --topRow;
      screen.setBackground(Colour::Blue);
      screen.setWindow(row, 1, bottom, wrapWidth_);
      screen.scrollWindow(-1);
      screen.setPosition(1, 1);
      writeRow(topRow);
      screen.setFullWindow();
      break;
    case 1:
      if (topRow + height >= total) return;
      ++topRow;
      screen.setBackground(Colour::Blue);
      screen.setWindow(row, 1, bottom, wrapWidth_);
      screen.scrollWindow(+1);
      screen.setFullWindow();
      screen.setPosition(bottom, 1);
      writeRow(topRow + height - 1);
      break;
    case -2:
      topRow = topRow > height ? topRow - height : 0;
      draw();
      return;
    case 2:
      if (height >= total) return;
      topRow = topRow + 2 * height - 1 < total ? topRow + height : total - height;
      draw();
      return;
    default:
      return;
  }
  // Also after a switch to a window taller than the text, where the row
  // moves still run until topRow is back at 0.
  showPercentage();
}

void MessageViewer::handleKey(KeyCode key) {
  if (int step = moveStepForKey(key)) scroll(step);
}

}  // namespace kvl
