#include "toolkit/text_viewer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/text_reader.h"

namespace kvl {

namespace {

constexpr unsigned char MarkByte = 0xFE;

struct ShownLine {
  int colour;
  std::string_view text;
};

// The line rule: marked lines yellow without the mark, quoted lines bright white.
ShownLine lineRule(const char* entry) {
  std::string_view s(entry, strnlen(entry, TextViewer::LineSize));
  if (!s.empty() && static_cast<unsigned char>(s[0]) == MarkByte) return {Colour::Yellow, s.substr(1)};
  return {quoteColour(s), s};
}

}  // namespace

int quoteColour(std::string_view line) {
  return line.substr(0, 4).find('>') != std::string_view::npos ? Colour::White : Colour::LightGray;
}

TextViewer::TextViewer(Screen& target) : Control(target) { width = 80; }

TextViewer::LoadResult TextViewer::load(const std::string& path) {
  TextReader reader;
  if (!reader.open(path)) return LoadResult::CannotOpen;
  int reads = 0;
  while (reader.good() && reads < MaxLines) {
    std::string line = reader.readLine(LineSize - 1);
    std::memcpy(lines[reads], line.data(), line.size());
    lines[reads][line.size()] = '\0';
    ++reads;
  }
  lineCount = static_cast<std::int16_t>(reads - 1);
  top = 0;
  reader.close();
  // Entries after the last read are blank rows. The last read itself stays:
  // it holds the final line of a file that does not end in a line break.
  for (int i = reads; i < MaxLines; ++i) lines[i][0] = '\0';
  draw();
  return LoadResult::Loaded;
}

void TextViewer::writeEntry(int index) {
  static const char empty[1] = {'\0'};
  ShownLine shown = lineRule(index >= 0 && index < MaxLines ? lines[index] : empty);
  screen.setTextColor(shown.colour);
  // Byte for byte as draw shows it: a stray CR in a line is a cell, not a
  // carriage return.
  screen.writeClipped(shown.text);
}

void TextViewer::draw() {
  screen.setBackground(Colour::Blue);
  for (int i = 0; i < height; ++i) {
    int k = top + i;
    static const char empty[1] = {'\0'};
    ShownLine shown = lineRule(k >= 0 && k < MaxLines ? lines[k] : empty);
    screen.setTextColor(shown.colour);
    screen.setPosition(row + i, 1);
    std::string cells(shown.text);
    const std::size_t columns = static_cast<std::size_t>(screen.columns());
    if (cells.size() < columns) cells.append(columns - cells.size(), ' ');
    // The row is filled to the last column without moving on: a view that
    // reaches the bottom row must not scroll the screen.
    screen.writeClipped(cells);
  }
}

void TextViewer::scroll(std::int16_t step) {
  switch (step) {
    case +1:
      if (top + height <= lineCount) {
        ++top;
        screen.setBackground(Colour::Blue);
        screen.setWindow(row, 1, row + height - 1, screen.columns());
        screen.scrollWindow(+1);
        screen.setFullWindow();
        screen.setPosition(row + height - 1, 1);
        writeEntry(top + height - 1);
      } else {
        screen.refuseKey();
      }
      break;
    case -1:
      if (top > 0) {
        --top;
        screen.setBackground(Colour::Blue);
        screen.setWindow(row, 1, row + height - 1, screen.columns());
        screen.scrollWindow(-1);
        screen.setPosition(1, 1);
        writeEntry(top);
        screen.setFullWindow();
      } else {
        screen.refuseKey();
      }
      break;
    case +2:
      if (2 * height + top - 1 < lineCount)
        top = static_cast<std::int16_t>(top + height);
      else
        top = static_cast<std::int16_t>(std::max(lineCount - height, 0));
      draw();
      break;
    case -2:
      if (top > height)
        top = static_cast<std::int16_t>(top - height);
      else
        top = 0;
      draw();
      break;
    default:
      break;
  }
}

void TextViewer::handleKey(KeyCode key) {
  if (int step = moveStepForKey(key)) scroll(static_cast<std::int16_t>(step));
}

}  // namespace kvl
