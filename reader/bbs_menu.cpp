/*
 * Draws the title screen and lets the user pick one of the imported boards from a list. Each
 * readable info file becomes one row of text plus the board id, kept at the same index in the
 * items and in the list box, so the selected row leads straight to its id. The id goes into the
 * session only on Enter. Both the empty notice and the list register a redraw handler that paints
 * the title first, since the title clears the screen.
 */
#include "reader/bbs_menu.h"

#include <algorithm>

#include "common/bbs_id.h"
#include "common/bbs_info.h"
#include "platform/cp437.h"
#include "reader/screen_text.h"
#include "reader/session.h"
#include "toolkit/list_box.h"

namespace kvl {

using namespace literals;

namespace {

void writeAt(Screen& screen, int row, int column, std::string_view text) {
  screen.setPosition(row, column);
  screen.write(text);
}

// Characters `from`..`to` (1-based) of a line, as far as it has them.
std::string_view characters(const std::string& line, std::size_t from, std::size_t to) {
  // Too short a line gives an empty text; substr would throw if the start lay past the end.
  if (line.size() < from) return {};
  return std::string_view(line).substr(from - 1, to - from + 1);
}

}  // namespace

void drawTitleScreen(Screen& screen, const std::string& version) {
  screen.setVideoMode(VideoMode::Text80x25);
  screen.setFullWindow();
  screen.setBackground(Colour::Blue);
  screen.setCursorShape(CursorHidden);
  screen.clearScreen();

  screen.setBackground(Colour::Magenta);
  screen.setTextColor(Colour::White);
  // Five blanks and the ten-character version field make 15 columns, the width of the box's other
  // rows.
  std::string versionRow(5, ' ');
  appendField(versionRow, version, 10);
  writeAt(screen, 4, 5, std::string(15, ' '));
  writeAt(screen, 5, 5, "  K U V E L O  ");
  writeAt(screen, 6, 5, versionRow);
  writeAt(screen, 7, 5, "   Qwk-lukija  ");
  writeAt(screen, 8, 5, std::string(15, ' '));

  screen.setBackground(Colour::Blue);
  screen.setTextColor(Colour::Cyan);
  // Half and full blocks form a shadow one column right of the box (columns 5-19) and one row
  // below it.
  writeAt(screen, 4, 20, "\xdc");
  for (int r = 5; r <= 8; ++r) writeAt(screen, r, 20, "\xdb");
  writeAt(screen, 9, 6, std::string(15, '\xdf'));

  screen.setTextColor(Colour::White);
  writeAt(screen, 10, 11, "Viestien");
  writeAt(screen, 11, 5, "luku ja vastaaminen");
  writeAt(screen, 12, 11, "ilman linjaa");
  writeAt(screen, 14, 8, "* KUVELO 1997 *");
  writeAt(screen, 16, 4, "Tuo paketit ensin");
  writeAt(screen, 17, 5, "KVLAVAA-ohjelmalla,");
  writeAt(screen, 18, 4, "lähetä vastaukset"_cp);
  writeAt(screen, 19, 5, "KVLVAST-ohjelmalla.");
  writeAt(screen, 20, 6, "Ohje: F1/? lukiessa");
  writeAt(screen, 22, 4, "Enter -  Valitse");
  writeAt(screen, 23, 4, "Esc   -  Poistu");
  writeAt(screen, 2, 38, "Valitse BBS-järjestelmä"_cp);
}

bool readMenuItem(const std::string& infPath, MenuItem& item) {
  std::string lines[MenuInfoLines];
  if (!readInfoForMenu(infPath, lines)) return false;
  item.bbsId = lines[0].substr(0, MaxBbsIdLength);
  item.text.clear();
  appendField(item.text, lines[1], 40);
  item.text += ' ';
  const std::string& time = lines[4];  // MM-DD-YYYY,HH:MM:SS
  // The stored month-first date is turned day first: 03-15-1997 becomes 15.03.97. With the
  // 40-character name and a blank the row is 49 wide, the width the menu gives its list.
  item.text += shownText(characters(time, 4, 5));
  item.text += '.';
  item.text += shownText(characters(time, 1, 2));
  item.text += '.';
  item.text += shownText(characters(time, 9, 10));
  return true;
}

std::vector<MenuItem> collectMenuItems() {
  std::vector<MenuItem> items;
  for (const std::string& path : findInfoFiles()) {
    // Only items that were read count towards the limit; a file that cannot be opened is skipped
    // and takes no place.
    if (static_cast<int>(items.size()) >= MaxMenuItems) break;
    MenuItem item;
    if (readMenuItem(path, item)) items.push_back(std::move(item));
  }
  return items;
}

MenuResult bbsMenu(ReaderSession& session) {
  Screen& screen = session.screen;
  drawTitleScreen(screen, session.config.version);

  std::vector<MenuItem> items = collectMenuItems();
  if (items.empty()) {
    // Kept as a lambda because it is drawn now and again after each repaint of the title.
    auto notice = [&screen] {
      screen.setBackground(Colour::Blue);
      screen.setTextColor(Colour::White);
      writeAt(screen, 12, 30, "Yhtään viestipakettia ei ole avattu"_cp);
      writeAt(screen, 13, 30, "Paina jotain näppäinta jatkaaksesi"_cp);
    };
    notice();
    Screen::RedrawScope redraw(screen, [&] {
      drawTitleScreen(screen, session.config.version);
      notice();
    });
    // The key stays for the next reader of the keyboard; a stop ends the wait.
    screen.waitForKey();
    return MenuResult::NoPackets;
  }

  // Rows 4-23, and on a taller screen down to the one two above the last.
  auto listHeight = [&screen] { return std::max(20, screen.rows() - 5); };
  ListBox list(screen);
  list.setup(0, static_cast<std::int16_t>(items.size()), 49);
  list.column = 27;
  list.row = 4;
  // With 25 rows the height is 20; with 50 rows it is 45, ending at row 48.
  list.setHeight(listHeight());
  for (std::size_t i = 0; i < items.size(); ++i) list.setItem(static_cast<int>(i), items[i].text);
  list.focus();
  // Declared after the list it refers to, so it is destroyed before the list on every return.
  Screen::RedrawScope redraw(screen, [&] {
    drawTitleScreen(screen, session.config.version);
    // The height is worked out anew, as the number of screen rows may have changed.
    list.setHeight(listHeight());
    list.draw();
  });
  for (;;) {
    KeyCode key = screen.readKey();
    if (key == Key::Up) list.move(-1);
    if (key == Key::Down) list.move(+1);
    // Leaves session.currentBbsId as it was.
    if (key == Key::Esc) return MenuResult::Escape;
    if (key == Key::Enter) {
      session.currentBbsId = items[static_cast<std::size_t>(list.selected)].bbsId;
      return MenuResult::Chosen;
    }
  }
}

}  // namespace kvl
