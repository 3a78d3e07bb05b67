// The title screen and the menu of imported boards.
#pragma once

#include <string>
#include <vector>

namespace kvl {

struct ReaderSession;
class Screen;

inline constexpr int MaxMenuItems = 50;

void drawTitleScreen(Screen& screen, const std::string& version);

// One menu item made from a .INF file's first five lines.
struct MenuItem {
  std::string bbsId;  // line 1, at most 8 characters
  std::string text;   // name padded to 40, a blank, DD.MM.YY
};
// False when the file cannot be opened.
bool readMenuItem(const std::string& infPath, MenuItem& item);

// The items of DATA/*.INF, at most 50.
std::vector<MenuItem> collectMenuItems();

enum class MenuResult { Chosen, Escape, NoPackets };

// Draws the title screen and the menu; Chosen sets session.currentBbsId.
MenuResult bbsMenu(ReaderSession& session);

}  // namespace kvl
