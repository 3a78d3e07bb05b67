// Long message lines shown whole: the one rule that breaks a line into rows
// for the viewer and for the quote of a reply, and the one that shows a tab.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kvl {

inline constexpr std::size_t TabWidth = 8;

// A tab becomes the blanks up to the next multiple of 8 columns, counted
// from the start of the line, as the viewer, the quote and the search see
// the line; the stored text and a saved message keep the tab.
inline void expandTabs(std::string& line) {
  std::size_t tab = line.find('\t');
  if (tab == std::string::npos) return;
  std::string out(line, 0, tab);
  for (std::size_t i = tab; i < line.size(); ++i) {
    if (line[i] == '\t')
      out.append(TabWidth - out.size() % TabWidth, ' ');
    else
      out += line[i];
  }
  line = std::move(out);
}

// Length of the first row of `rest` in rows of at most `width` characters:
// all of it when it fits, otherwise up to and including the last blank of
// its first `width` characters (the blank ends the upper row), otherwise
// `width`.
inline std::size_t wrapLength(std::string_view rest, std::size_t width) {
  if (rest.size() <= width || width == 0) return rest.size();
  const std::size_t blank = rest.substr(0, width).rfind(' ');
  return blank == std::string_view::npos ? width : blank + 1;
}

// Calls `row(start, length)` for each row of `line`; an empty line is one
// empty row.
template <typename RowFn>
void forEachRow(std::string_view line, std::size_t width, RowFn&& row) {
  std::size_t start = 0;
  do {
    const std::size_t n = wrapLength(line.substr(start), width);
    row(start, n);
    start += n;
  } while (start < line.size());
}

}  // namespace kvl
