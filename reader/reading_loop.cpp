#include "reader/reading_loop.h"

#include <algorithm>
#include <memory>

#include "common/bbs_id.h"
#include "common/board_recovery.h"
#include "reader/commands.h"
#include "reader/loaded_bbs.h"
#include "reader/long_list_box.h"
#include "reader/message_list.h"
#include "reader/message_viewer.h"
#include "reader/packet_update.h"
#include "reader/search/search_keys.h"
#include "reader/screen_text.h"
#include "reader/session.h"
#include "reader/write_failure.h"

namespace kvl {

namespace StatusColumn {
int messageNumberColumn(int countDigits) {
  return countDigits <= NumberDigits ? MessageNumber : MessageNumber - 2 * (countDigits - NumberDigits);
}
int flags2LettersColumn(int countDigits) {
  return countDigits <= NumberDigits ? Flags2Letters : messageNumberColumn(countDigits) - 3;
}
}  // namespace StatusColumn

namespace {

// The area title's field, from column 1 of the status line.
constexpr int AreaTitleColumns = 21;
// The F4 area list: its window and item width.
constexpr int AreaListColumn = 13, AreaListRow = 2, AreaListHeight = 21, AreaListWidth = 50;

class ReadingScreen {
 public:
  explicit ReadingScreen(ReaderSession& s)
      : session(s), screen(s.screen), list(*s.list), viewer(*s.viewer) {}

  ReadingLoopResult run();

 private:
  bool openBoard();  // false when the area file cannot be loaded
  void drawFirstScreen();
  void closeBoard();
  // Each takes the keys of its kind; false for a key of another.
  bool moveKey(KeyCode key);
  bool markKey(KeyCode key);
  bool layoutKey(KeyCode key);
  bool viewKey(KeyCode key);
  bool dialogKey(KeyCode key);
  bool findKey(KeyCode key);
  void setLayout(int index);
  int layout = 0;
  void markShown();
  void loadText();
  void statusLine();
  void showCurrent() {
    markShown();
    loadText();
    statusLine();
  }
  void fullRedraw();
  void drawAll();
  void blankSeparator();
  int countDigits() const { return static_cast<int>(list.countText.size()); }
  void jumpArea(int direction);
  void makeCurrent(int index);
  void deleteCurrent();
  void areaPickerDialog();
  void moveAndShow(int step) {
    list.move(step);
    showCurrent();
  }

  ReaderSession& session;
  Screen& screen;
  MessageList& list;
  MessageViewer& viewer;
  bool indexLoaded = false;
  FindKeys find;
};

void ReadingScreen::setLayout(int index) {
  layout = index;
  const Layout l = layoutFor(index, screen.rows());
  list.width = screen.columns() - 1;
  list.height = static_cast<std::int16_t>(l.listHeight);
  list.separatorRow = l.separatorRow;
  viewer.row = static_cast<std::int16_t>(l.viewerRow);
  viewer.height = static_cast<std::int16_t>(l.viewerHeight);
  viewer.statusRow = l.separatorRow;
}

void ReadingScreen::blankSeparator() {
  screen.setBackground(Colour::Black);
  screen.setPosition(list.separatorRow, 1);
  screen.writeClipped(std::string(static_cast<std::size_t>(screen.columns()), ' '));
}

void ReadingScreen::markShown() {
  MessageEntry* e = list.current();
  if (!e) return;
  markRead(session, *e);
  const char letters[3] = {static_cast<char>((e->flags2 & MessageFlag2::LetterS) ? 'S' : ' '),
                           static_cast<char>((e->flags2 & MessageFlag2::LetterP) ? 'P' : ' '),
                           static_cast<char>((e->flags2 & MessageFlag2::LetterF) ? 'F' : ' ')};
  screen.setBackground(Colour::Black);
  screen.setTextColor(Colour::Yellow);
  screen.setPosition(list.separatorRow, StatusColumn::flags2LettersColumn(countDigits()));
  screen.write(std::string_view(letters, 3));
}

void ReadingScreen::loadText() {
  MessageEntry* e = list.current();
  if (!e) return;
  viewer.loadMessage(session.currentBbsId, e->msgOffset, e->lineCount);
}

void ReadingScreen::statusLine() {
  MessageEntry* e = list.current();
  screen.setBackground(Colour::Black);
  screen.setPosition(list.separatorRow, StatusColumn::AreaTitle);
  const std::string title = viewer.areaTitle.substr(0, AreaTitleColumns - 1);
  screen.setTextColor(e && (e->flags & MessageFlag::FirstInArea) ? Colour::Yellow : Colour::White);
  screen.write(title);
  screen.setTextColor(Colour::White);
  screen.write(std::string(AreaTitleColumns - title.size(), ' '));

  const int digits = countDigits();
  if (digits <= StatusColumn::NumberDigits) {
    screen.setPosition(list.separatorRow, StatusColumn::Header);
    screen.write(" ");
    screen.write(viewer.headerText);
  } else {
    // The letters moved left: the header moves left to end before them,
    // into the blanks after the area title, and is cut only past those.
    const int end = StatusColumn::flags2LettersColumn(digits);  // first column after it
    const int length = 1 + static_cast<int>(viewer.headerText.size());
    const int column = std::max(AreaTitleColumns + 1, std::min(StatusColumn::Header, end - length));
    screen.setPosition(list.separatorRow, column);
    const std::string header = " " + viewer.headerText;
    screen.write(std::string_view(header).substr(0, static_cast<std::size_t>(std::max(end - column, 0))));
  }

  const std::size_t width = static_cast<std::size_t>(std::max(digits, StatusColumn::NumberDigits));
  std::string number = std::to_string(e ? list.currentIndex + 1 : 0);
  if (number.size() < width) number.insert(0, width - number.size(), ' ');
  // On a wider screen the number keeps to the right edge.
  screen.setPosition(list.separatorRow, StatusColumn::messageNumberColumn(digits) + screen.columns() - Screen::Columns);
  screen.writeClipped(number + "/" + list.countText + " ");
}

void ReadingScreen::fullRedraw() {
  list.topIndex = list.currentIndex;
  drawAll();
}

// The layout follows the screen's size; the list keeps its first row as far
// as the current message stays in view.
void ReadingScreen::drawAll() {
  setLayout(layout);
  if (list.currentIndex >= list.topIndex + list.height) list.topIndex = list.currentIndex - list.height + 1;
  if (list.topIndex > list.currentIndex) list.topIndex = list.currentIndex;
  screen.setFullWindow();
  screen.setBackground(Colour::Blue);
  screen.clearScreen();
  blankSeparator();
  markShown();
  list.draw();
  viewer.draw();
  statusLine();
}

void ReadingScreen::jumpArea(int direction) {
  const int found = direction > 0 ? session.finder.firstInArea.nextFrom(list.currentIndex + 1)
                                  : session.finder.firstInArea.previousFrom(list.currentIndex - 1);
  if (found >= 0 && found < list.messageCount) makeCurrent(found);
}

// As a jump: in the first list row, marked read, list and text drawn.
void ReadingScreen::makeCurrent(int index) {
  list.currentIndex = index;
  list.topIndex = index;
  markShown();
  list.draw();
  loadText();
  statusLine();
}

void ReadingScreen::deleteCurrent() {
  MessageEntry* e = list.current();
  if (!e || !(e->flags & MessageFlag::Present)) return;
  deleteShown(session, *e);
  moveAndShow(+1);
}

// " k   name                       total unread personal marked"; with
// `wideNumbers` (a board numbering areas from 1000 on) the number takes 6
// columns and the name 23, so the item keeps its width.
std::string areaItem(int k, const AreaRecord& a, bool wideNumbers) {
  auto column = [](long v, std::size_t width) {
    std::string s = std::to_string(v);
    s += ' ';
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
  };
  std::string text = " ";
  text += column(k, wideNumbers ? 6 : 4);
  appendField(text, a.name, wideNumbers ? 23 : 25);
  text += "  ";
  text += column(a.totalCount, 4);
  text += column(a.unreadCount, 4);
  text += column(a.personalCount, 4);
  text += std::to_string(a.markedCount);
  return text;
}

void ReadingScreen::areaPickerDialog() {
  auto picker = std::make_unique<LongListBox>(screen);
  int areaOfItem[LongListItems];
  int count = 0;
  bool wideNumbers = false;
  for (const AreaTable::Entry& e : session.areas)
    if (e.record.state != AreaState::None && e.number >= 1000) wideNumbers = true;
  for (const AreaTable::Entry& e : session.areas) {
    if (count >= LongListItems) break;
    if (e.record.state == AreaState::None) continue;
    picker->setItem(count, areaItem(e.number, e.record, wideNumbers));
    areaOfItem[count++] = e.number;
  }
  picker->setup(0, static_cast<std::int16_t>(count), AreaListWidth);
  // As many rows as the screen has room for, centred across a wide one.
  auto place = [&] {
    picker->column = static_cast<std::int16_t>(AreaListColumn + screen.columnShift());
    picker->row = AreaListRow;
    picker->height = static_cast<std::int16_t>(std::max(AreaListHeight, screen.rows() - 4));
  };
  place();
  picker->focus();
  Screen::RedrawScope redraw(screen, [&] {
    place();
    picker->setHeight(picker->height);
    picker->draw();
  });
  const int chosen = picker->chooseOrCancel();
  if (chosen >= 0) {
    const AreaRecord& a = *session.areas.find(areaOfItem[chosen]);
    if (a.firstIndex >= 0 && a.firstIndex < list.messageCount) {
      list.currentIndex = a.firstIndex;
      list.topIndex = a.firstIndex;
      loadText();
    }
  }
  fullRedraw();
}

bool ReadingScreen::openBoard() {
  // A change of the board's files that a stopped program left half done is
  // finished before they are read.
  finishInterruptedChanges(session.currentBbsId);
  if (loadAreas(session) != LoadAreasResult::Loaded) return false;
  openReplyStore(session);
  return true;
}

void ReadingScreen::drawFirstScreen() {
  setLayout(0);
  screen.setFullWindow();
  screen.setBackground(Colour::Blue);
  screen.setCursorShape(CursorHidden);
  screen.clearScreen();
  blankSeparator();

  list.column = ListColumn;
  list.row = ListRow;
  // An index that cannot be read is not replaced by an empty one.
  indexLoaded = loadIndex(session.currentBbsId, list) == LoadIndexResult::Loaded;
  // The last board's text must not show here: not on a board without
  // messages, nor when this board's first text cannot be read.
  viewer.clear();
  list.focus();
  if (list.messageCount == 0) viewer.draw();
  showCurrent();
}

bool ReadingScreen::moveKey(KeyCode key) {
  switch (key) {
    case Key::Enter:
      if (viewer.height + viewer.topRow < viewer.rowTotal())
        viewer.scroll(+2);
      else
        moveAndShow(+1);
      return true;
    case Key::Plus: jumpArea(+1); return true;
    case Key::Minus: jumpArea(-1); return true;
    case Key::Up: viewer.scroll(-1); return true;
    case Key::PgUp: viewer.scroll(-2); return true;
    case Key::Down: viewer.scroll(+1); return true;
    case Key::PgDn: viewer.scroll(+2); return true;
    case Key::Left: moveAndShow(-1); return true;
    case Key::Right: moveAndShow(+1); return true;
    case Key::CtrlLeft: moveAndShow(-2); return true;
    case Key::CtrlRight: moveAndShow(+2); return true;
    default: return false;
  }
}

bool ReadingScreen::markKey(KeyCode key) {
  MessageEntry* e = list.current();
  switch (key) {
    case Key::F7:
      if (e) {
        toggleMarkF7(session, *e);
        list.draw();
      }
      return true;
    case Key::F8:
      if (e) {
        e->flags ^= MessageFlag::MarkF8;
        list.draw();
      }
      return true;
    case Key::Del: deleteCurrent(); return true;
    default: return false;
  }
}

bool ReadingScreen::layoutKey(KeyCode key) {
  switch (key) {
    case Key::F12: setLayout(0); break;
    case Key::ShiftF12: setLayout(1); break;
    case Key::CtrlF12: setLayout(2); break;
    default: return false;
  }
  fullRedraw();
  return true;
}

// k and K show or hide the kludge lines, for every message until pressed
// again or the board is left.
bool ReadingScreen::viewKey(KeyCode key) {
  if (key != 'k' && key != 'K') return false;
  viewer.toggleKludges();
  return true;
}

// The keys that open a screen of their own; the reading screen is drawn
// anew after it.
bool ReadingScreen::dialogKey(KeyCode key) {
  switch (key) {
    case Key::F1: showHelp(session, "LUKU.KHL"); break;
    case Key::F4: areaPickerDialog(); return true;
    case Key::F5:
      if (replyToMessage(session))
        if (MessageEntry* e = list.current()) e->flags |= MessageFlag::Replied;
      break;
    case Key::F9: saveMessage(session); break;
    case Key::Ins: newMessage(session); break;
    case Key::ShiftF5: editReply(session); break;
    default: return false;
  }
  fullRedraw();
  return true;
}

bool ReadingScreen::findKey(KeyCode key) {
  FindResult found;
  if (!find.handleKey(session, key, viewer.kludgesShown(), found)) return false;
  if (found.index >= 0) {
    makeCurrent(found.index);
    viewer.showFound(found.line);
  }
  if (found.refused) screen.refuseKey();
  if (!found.note.empty()) session.note.show(found.note);
  return true;
}

void ReadingScreen::closeBoard() {
  packetUpdate(session);
  // A write-back that fails is told, with the choice to try again or to
  // leave the board without its changes.
  for (WriteBackResult r; indexLoaded && (r = writeBack(session)) != WriteBackResult::Written;) {
    const BoardFile file = r == WriteBackResult::AreaFileNotWritten ? BoardFile::Areas : BoardFile::Index;
    if (!askToRetryWrite(session, boardFilePath(session.currentBbsId, file))) break;
  }
  closeReplyStore(session);
}

// Plain letters for the commands of function keys, Ins and Del, for
// terminals that do not send those keys. Either case of a letter.
KeyCode letterCommand(KeyCode key) {
  KeyCode lower = key >= 'A' && key <= 'Z' ? static_cast<KeyCode>(key - 'A' + 'a') : key;
  for (const LetterCommand& c : LetterCommands)
    if (c.letter == lower) return c.key;
  return key;
}

ReadingLoopResult ReadingScreen::run() {
  if (!openBoard()) return ReadingLoopResult::NoAreas;
  drawFirstScreen();
  Screen::RedrawScope redraw(screen, [this] { drawAll(); });
  for (;;) {
    KeyCode key = letterCommand(session.note.readKey());
    if (key == Key::Esc) break;
    if (!moveKey(key) && !markKey(key) && !layoutKey(key) && !viewKey(key) && !findKey(key)) dialogKey(key);
  }
  closeBoard();
  return ReadingLoopResult::Ended;
}

}  // namespace

ReadingLoopResult readingLoop(ReaderSession& session) {
  ReadingScreen reading(session);
  return reading.run();
}

}  // namespace kvl
