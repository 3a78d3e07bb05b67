#include "reader/save/save_message.h"

#include "platform/cp437.h"
#include "platform/file_io.h"
#include "platform/locale_text.h"
#include "platform/paths.h"
#include "reader/commands.h"
#include "reader/replies/current_text.h"
#include "reader/session.h"
#include "toolkit/input_field.h"
#include "toolkit/screen.h"

namespace kvl {

using namespace literals;

std::string formatSavedMessage(const MessageEntry& entry, const AreaTable& areas,
                               const std::vector<std::string>& lines) {
  std::string out(79, '-');
  out += "\r\n";
  // The fields go out as the index stores them, filling blanks included.
  out += fieldText(entry.from);
  out += " => ";
  out += fieldText(entry.to);
  out += "  ";
  out += fieldText(entry.date);
  out += "\r\n(";
  out += std::to_string(entry.area);
  out += " : ";
  if (const AreaRecord* area = areas.find(entry.area)) out += area->name;
  out += ") ";
  out += fieldText(entry.subject);
  out += "\r\n\r\n";
  for (const std::string& line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

void saveMessage(ReaderSession& session) {
  MessageEntry* entry = session.currentMessage();
  if (!entry) return;
  Screen& screen = session.screen;

  // Rows 10-13, columns 19-61 of the standard screen, centred on a larger one.
  auto box = [&screen] {
    const int r = screen.rowShift(), c = screen.columnShift();
    screen.openWindow(10 + r, 19 + c, 13 + r, 61 + c, Colour::Cyan);
    screen.setTextColor(Colour::White);
    screen.setPosition(1, 2);
    screen.write("Talleta viesti tiedostoon");
  };
  box();

  InputField name(screen);
  name.column = 2;
  name.row = 3;
  name.init(SaveNameLength, std::string_view(session.config.saveDir).substr(0, SaveNameLength));
  name.focus();
  Screen::RedrawScope redraw(screen, [&] {
    box();
    name.draw();
  });
  KeyCode key = 0;
  for (;;) {
    key = screen.readKey();
    if (key == Key::Esc || key == Key::Enter) break;
    name.handleKey(key);
  }
  screen.setFullWindow();
  // The reading screen shows no cursor.
  screen.setCursorShape(CursorHidden);
  if (key == Key::Esc) return;

  // The line over the last row says what became of the save. Typed in code
  // page 437; the file system wants the locale's form.
  const std::string path = fileSystemName(localPath(name.text));
  if (path.empty()) {
    session.note.show("Tiedoston nimi puuttuu: viestiä ei tallennettu"_cp);
    return;
  }
  MessageText text;
  readCurrentText(session, text);
  if (appendToFile(path, formatSavedMessage(*entry, session.areas, text.lines)))
    session.note.show("Viesti tallennettu tiedostoon "_cp.str() + name.text);
  else
    session.note.show("Tiedostoon "_cp.str() + name.text + " ei voi kirjoittaa: viestiä ei tallennettu"_cp.str());
}

}  // namespace kvl
