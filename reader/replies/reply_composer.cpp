// The full-screen reply composer: recipient, subject, area and privacy;
// the text itself is edited in the user's own editor.
#include <memory>

#include "common/body_lines.h"
#include "common/reply_store.h"
#include "platform/file_io.h"
#include "platform/safe_replace.h"
#include "platform/cp437.h"
#include "platform/locale_text.h"
#include "platform/process.h"
#include "reader/replies/replies.h"
#include "reader/session.h"
#include "reader/write_failure.h"
#include "toolkit/input_field.h"
#include "toolkit/screen.h"
#include "toolkit/text_viewer.h"

namespace kvl {

using namespace kvl::literals;

namespace {

constexpr std::int16_t FieldLength = 25;
constexpr KeyCode FieldSeparatorKey = 0xE3;

// A text from the message base may hold 0xE3, which the index must never
// see, or control bytes that would move the cursor out of the field.
std::string fieldSafe(std::string text) {
  for (char& c : text)
    if (c == FieldSeparator || static_cast<unsigned char>(c) < 0x20) c = ' ';
  return text;
}

std::string areaName(const ReaderSession& session, int area) {
  const AreaRecord* record = session.areas.find(area);
  return record ? record->name : std::string();
}

std::string_view trimmedRight(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// A full value at the top of the reply's text (a QWKE "To: " or "Subject: "
// line the reply command wrote) stops applying once the user changes its
// field: the line whose value begins with the field's first text goes. The
// first text of a field left as it was is passed empty, as is one of only
// blanks: neither drops a line.
void dropChangedFullValues(ReaderSession& session, const std::string& path, std::string_view oldTo,
                           std::string_view oldSubject) {
  const std::pair<LongHeader, std::string_view> changed[] = {{LongHeader::To, trimmedRight(oldTo)},
                                                              {LongHeader::Subject, trimmedRight(oldSubject)}};
  std::string bytes;
  if ((changed[0].second.empty() && changed[1].second.empty()) || !readWholeFile(path, bytes)) return;
  bool dropped = false;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find('\n', pos);
    end = end == std::string::npos ? bytes.size() : end + 1;
    std::string_view line(bytes.data() + pos, end - pos);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    bool header = false, drop = false;
    for (LongHeader h : {LongHeader::To, LongHeader::From, LongHeader::Subject}) {
      auto value = qwkeHeaderValue(h, line);
      if (!value) continue;
      header = true;
      for (const auto& [which, old] : changed)
        if (which == h && !old.empty() && value->starts_with(old)) drop = true;
    }
    if (!header) break;  // the QWKE lines stand only at the very top
    if (drop) {
      bytes.erase(pos, end - pos);
      dropped = true;
    } else {
      pos = end;
    }
  }
  if (dropped && !replaceFile(path, bytes)) noteWriteFailure(session, path);
}

class Composer {
 public:
  Composer(ReaderSession& session, int slot, bool startPrivate)
      : session_(session),
        screen_(session.screen),
        slot_(slot),
        entry_(session.replyTable[static_cast<std::size_t>(slot)]),
        path_(replyTextFile(session, slot)),
        private_(startPrivate),
        to_(screen_),
        subject_(screen_) {
    to_.column = 15;
    to_.row = 1;
    to_.init(FieldLength, fieldSafe(entry_.to));
    subject_.column = 15;
    subject_.row = 2;
    subject_.init(FieldLength, fieldSafe(entry_.subject));
    startTo_ = to_.text;
    startSubject_ = subject_.text;
  }

  ComposeResult run() {
    drawScreen();
    loadText();
    Screen::RedrawScope redraw(screen_, [this] { redrawAll(); });
    for (;;) {
      KeyCode key = session_.note.readKey();
      if (key == Key::Esc || key == Key::F10) {
        viewer_.reset();
        // The reading screen shows no cursor, whichever field had it.
        screen_.setCursorShape(CursorHidden);
      }
      if (key == Key::Esc) return ComposeResult::Abandoned;
      if (key == Key::F10) {
        entry_.flags = static_cast<std::int16_t>(ReplyFlag::Saved | (private_ ? ReplyFlag::Private : 0));
        entry_.to = to_.text;
        entry_.subject = subject_.text;
        if (!path_.empty())
          dropChangedFullValues(session_, path_, to_.text != startTo_ ? std::string_view(startTo_) : std::string_view(),
                                subject_.text != startSubject_ ? std::string_view(startSubject_) : std::string_view());
        return ComposeResult::Accepted;
      }
      handle(key);
      if (viewer_) viewer_->handleKey(key);
    }
  }

 private:
  void handle(KeyCode key) {
    switch (key) {
      case Key::F5:
        private_ = !private_;
        drawPrivacy();
        return;
      case Key::F2:
        moveFocus(&to_);
        return;
      case Key::F3:
        moveFocus(&subject_);
        return;
      case Key::F4:
        moveFocus(nullptr);
        chooseArea();
        return;
      case Key::F11:
        editText();
        return;
      default:
        break;
    }
    if (!active_) return;
    // 0xE3 separates the fields of the reply index, so it cannot be typed.
    if (key == FieldSeparatorKey) {
      screen_.refuseKey();
      return;
    }
    active_->handleKey(key);
  }

  // The field that had the focus loses it; after F4 typed keys go to no
  // field until F2 or F3 chooses one again.
  void moveFocus(InputField* field) {
    if (active_) active_->unfocus();
    active_ = field;
    if (active_) active_->focus();
  }

  void drawPrivacy() {
    screen_.setBackground(Colour::Black);
    screen_.setPosition(2, 42 + screen_.columnShift());
    if (private_) {
      screen_.setTextColor(Colour::Red);
      screen_.write("(F5) YKSITYINEN");
    } else {
      screen_.setTextColor(Colour::Yellow);
      screen_.write("(F5) JULKINEN  ");
    }
  }

  void drawArea(bool clearAfter) {
    screen_.setBackground(Colour::Black);
    screen_.setTextColor(Colour::White);
    screen_.setPosition(3, 15);
    std::string text = std::to_string(entry_.area) + " " + areaName(session_, entry_.area);
    if (clearAfter) text += std::string(30, ' ');
    // Kept on its row: a long name must not run into the text view.
    screen_.writeClipped(text);
  }

  // The labels on the right keep to the right edge of a wider screen.
  int right() const { return screen_.columns() - Screen::Columns; }

  void drawScreen() {
    screen_.openFullWindow(Colour::Black);
    screen_.setTextColor(Colour::LightGray);
    const std::pair<int, int> at[] = {{1, 1}, {2, 1}, {3, 1}, {2, 59 + right()}, {3, 59 + right()}, {1, 59 + right()}};
    const char* labels[] = {"F2 - Kenelle", "F3 - Aihe", "F4 - Alue", "F11 - Viestin muokkaus",
                            "F10 - Valmis", "Vastaus # "};
    for (int i = 0; i < 6; ++i) {
      screen_.setPosition(at[i].first, at[i].second);
      screen_.write(labels[i]);
    }
    screen_.setPosition(1, 69 + right());
    screen_.write(std::to_string(slot_));
    // The same commands for a terminal that sends no function keys, on the
    // last row.
    screen_.setTextColor(Colour::Cyan);
    screen_.setPosition(screen_.rows(), 1);
    screen_.write("Alt-2 Kenelle  Alt-3 Aihe  Alt-4 Alue  Alt-5 (F5)  Alt-T Muokkaus  Alt-0 Valmis");
    screen_.setTextColor(Colour::LightGray);
    drawArea(false);
    drawPrivacy();
    to_.draw();
    subject_.draw();
  }

  void drawPrompt() {
    screen_.setBackground(Colour::Black);
    screen_.setTextColor(Colour::White);
    screen_.setPosition(15 + screen_.rowShift(), 20 + screen_.columnShift());
    screen_.write("Paina F11 kirjoittaaksesi viestin");
  }

  // The text view: rows 4 to the one above the last.
  int viewHeight() const { return screen_.rows() - 4; }

  void loadText() {
    viewer_ = std::make_unique<TextViewer>(screen_);
    viewer_->row = 4;
    viewer_->height = static_cast<std::int16_t>(viewHeight());
    textMissing_ = path_.empty() || viewer_->load(path_) != TextViewer::LoadResult::Loaded;
    if (textMissing_) drawPrompt();
  }

  // After a change of the window's size: everything as it stood.
  void redrawAll() {
    drawScreen();
    if (viewer_) {
      viewer_->height = static_cast<std::int16_t>(viewHeight());
      viewer_->draw();
    }
    if (textMissing_) drawPrompt();
    if (active_) active_->draw();
  }

  void chooseArea() {
    int area = pickArea(session_);
    if (area >= 0) entry_.area = static_cast<std::int16_t>(area);
    drawArea(true);
    if (textMissing_) {
      const int c = screen_.columnShift();
      screen_.openWindow(4, 15 + c, screen_.rows() - 1, 46 + c, Colour::Black);
      screen_.setFullWindow();
      drawPrompt();
    } else if (viewer_) {
      viewer_->draw();
    }
  }

  void editText() {
    viewer_.reset();
    screen_.setCursorShape(CursorUnderline);
    if (!path_.empty()) runEditor(session_, path_);
    screen_.setCursorShape(CursorHidden);
    drawScreen();
    loadText();
    // A field that kept the focus gets its cursor back.
    if (active_) {
      screen_.setCursorShape(CursorUnderline);
      active_->draw();
    }
  }

  ReaderSession& session_;
  Screen& screen_;
  int slot_;
  ReplyEntry& entry_;
  std::string path_;
  bool private_;
  bool textMissing_ = false;
  InputField to_, subject_;
  std::string startTo_, startSubject_;  // the fields as the composer filled them in
  InputField* active_ = nullptr;
  std::unique_ptr<TextViewer> viewer_;
};

}  // namespace

bool runEditor(ReaderSession& session, const std::string& path) {
  Screen& screen = session.screen;
  const std::string& editor = session.config.editorCommand;
  bool ok = false;
  if (editor.find_first_not_of(" \t") != std::string::npos) {
    screen.suspend();
    // The editor sees the text in the locale's form; the store keeps 437.
    const std::string command = editor + " " + shellQuote(path);
    textFileToEditor(path);
    RunResult result = runShellCommand(fileSystemName(command));
    textFileFromEditor(path);
    screen.resume();
    ok = result.started;
    if (!ok) {
      const std::string status = result.status != 0 ? " (" + std::to_string(result.status) + ")" : "";
      session.note.show("Editoria ei voi käynnistää"_cp.str() + status + ": "_cp.str() + command);
    }
  } else {
    session.note.show("Editoria ei ole asetettu (KUVELO.INI, rivi 6)"_cp);
  }
  if (!ok) screen.tone(880, 1);
  return ok;
}

ComposeResult composeReply(ReaderSession& session, int slot, bool startPrivate) {
  if (slot < 0 || slot >= MaxReplies) return ComposeResult::Abandoned;
  Composer composer(session, slot, startPrivate);
  return composer.run();
}

}  // namespace kvl
