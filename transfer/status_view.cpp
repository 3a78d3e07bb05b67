/*
 * Redraws a block of lines in place by remembering how many it last printed. Both show and
 * finishedLine erase that block first, so the cursor must still be just below it. After a finished
 * line the block stays gone until the next show.
 */
#include "transfer/status_view.h"

#include <unistd.h>

#include <cstdio>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/file_io.h"
#include "platform/locale_text.h"

namespace kvl {

using namespace literals;

namespace {
// The cursor movements go straight to the terminal, past the console
// writer, which would show an Esc as a glyph.
void writeTerminal(const std::string& cp437WithControls) {
  console::flush();
  writeAll(1, localeIsUtf8() ? cp437ToUtf8(cp437WithControls) : cp437WithControls);
}
}  // namespace

void StatusView::erase() {
  if (shown_ == 0) return;
  // Goes up shown_ rows to the first column and clears to the end of the screen.
  writeTerminal("\x1b[" + std::to_string(shown_) + "A\r\x1b[J");
  shown_ = 0;
}

void StatusView::finishedLine(const std::string& text) {
  if (!live_) {
    console::write(text + "\r\n");
    console::flush();
    return;
  }
  erase();
  console::write(text + "\r\n");
  console::flush();
}

void StatusView::show(const std::vector<std::string>& lines) {
  if (!live_) return;
  erase();
  std::string out;
  // Cut to 79 characters so a line fills one row of an 80-column screen; a wrapped line would make
  // shown_ too small.
  for (const std::string& l : lines) out += l.substr(0, 79) + "\x1b[K\r\n";
  if (!out.empty()) writeTerminal(out);
  shown_ = static_cast<int>(lines.size());
}

std::string progressLine(const std::string& id, const std::string& what, curl_off_t done, curl_off_t total,
                         double seconds) {
  char buf[160];
  std::string line = id + "  " + what + "  " + std::to_string(static_cast<long long>(done)) + " tavua";
  if (total > 0) {
    // Rounds down: 2 of 3 bytes gives 66 %.
    std::snprintf(buf, sizeof buf, "  %d %%", static_cast<int>(done * 100 / total));
    line += buf;
  }
  const double rate = seconds > 0.05 ? static_cast<double>(done) / seconds : 0.0;
  if (rate >= 1024.0 * 1024.0) std::snprintf(buf, sizeof buf, "  %.1f Mt/s", rate / (1024.0 * 1024.0));
  else std::snprintf(buf, sizeof buf, "  %.1f kt/s", rate / 1024.0);
  return line + buf;
}

}  // namespace kvl
