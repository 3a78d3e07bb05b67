/*
 * Tests decodeKey with scripted terminal input. A script of texts, pauses and database keys is
 * flattened into one event queue; decodeAll takes the first character of each key from it, and
 * decodeKey reads the rest through next() and can return a character with putBack(). Both sides
 * work on the same queue, so whatever the decoder leaves becomes the next key. One test compares
 * whole key lists from a table, the other ties the Key names to the decoded codes.
 */
#include "toolkit/key_decoder.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace kvl {
namespace {

// One step of what the terminal sends: UTF-8 text, a pause longer than the
// wait for a sequence's bytes, or a key the terminal database decoded.
struct Step {
  enum Kind { Text, Pause, DatabaseKey } kind = Text;
  std::string text;
  int key = 0;
  // The text constructors are implicit so that a script can be written as a plain brace list of
  // strings. The std::string form is needed for a NUL, at which a C string would end.
  Step(const char* t) : text(t) {}
  Step(std::string t) : text(std::move(t)) {}
  static Step pause() { return Step(Pause, 0); }
  static Step databaseKey(int code) { return Step(DatabaseKey, code); }

 private:
  // Private, so that pauses and database keys are made only by the two named functions above.
  Step(Kind k, int code) : kind(k), key(code) {}
};

// Stands for a database key in the decoded output.
constexpr int DatabaseKeyMark = 100000;

// Plays a script as the terminal would. The queue running empty looks to the decoder like a pause,
// so a sequence at the end of a script ends by itself.
class ScriptSource : public KeySource {
 public:
  explicit ScriptSource(const std::vector<Step>& script) {
    for (const Step& step : script) {
      if (step.kind == Step::Text) {
        // The loop has no step of its own: decodeUtf8 moves `i` past the character it reads. A
        // text becomes one event per character, so "äö", four bytes long, gives two.
        for (std::size_t i = 0; i < step.text.size();) events_.push_back({Step::Text, decodeUtf8(step.text, i)});
      } else {
        events_.push_back({step.kind, static_cast<char32_t>(step.key)});
      }
    }
  }

  int next(int waitMs) override {
    // Checked on every read, so a decoder waiting for any other time fails whichever script is
    // playing.
    EXPECT_EQ(waitMs, EscWaitMs);
    if (events_.empty()) return NoInput;
    Event e = events_.front();
    // Only looked at, not taken: the decoder learns that its sequence is over, and decodeAll then
    // reports the key itself. Esc followed by databaseKey(7) thus gives 27 and 100007.
    if (e.kind == Step::DatabaseKey) return OtherKey;  // stays for the next read
    events_.pop_front();
    // A pause is used up by the read that meets it, so it ends one wait and the text after it is
    // read as new keys.
    return e.kind == Step::Pause ? NoInput : static_cast<int>(e.value);
  }
  // Goes to the front, ahead of the rest of the script, so that the character is the very next one
  // read.
  void putBack(char32_t ch) override { events_.push_front({Step::Text, ch}); }

  // Decodes keys the way the terminal reads them until the script ends.
  std::vector<int> decodeAll() {
    std::vector<int> keys;
    while (!events_.empty()) {
      Event e = events_.front();
      events_.pop_front();
      // A pause between two keys separates them but is no key itself.
      if (e.kind == Step::Pause) continue;
      if (e.kind == Step::DatabaseKey)
        keys.push_back(DatabaseKeyMark + static_cast<int>(e.value));
      else
        keys.push_back(decodeKey(e.value, *this));
    }
    return keys;
  }

 private:
  // `value` is a character for Text and the database's code for DatabaseKey; for Pause it is
  // unused.
  struct Event {
    Step::Kind kind;
    char32_t value;
  };
  std::deque<Event> events_;
};

// `keys` is the complete expected output in order, with -1 standing for input that is taken but
// gives no key.
struct Row {
  const char* what;
  std::vector<Step> script;
  std::vector<int> keys;
};

// Built on the first call and kept, so the rows are constructed once and the returned reference
// stays valid.
const std::vector<Row>& rows() {
  // Literals such as "\x1b" "a" are split because a hex escape takes every hex digit that follows:
  // "\x1ba" would be a single escape. For the modifiers, "1;6A" has 6 = 1 + Shift 1 + Ctrl 4 and
  // expects 1141, the same as Ctrl alone with 5, while "1;4D" has 4 = 1 + Shift 1 + Alt 2 and
  // expects the Alt code 1155.
  static const std::vector<Row> table = {
      // xterm, normal cursor mode (CSI) and application mode (SS3).
      {"CSI cursor keys", {"\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F"}, {1072, 1080, 1077, 1075, 1071, 1079}},
      {"SS3 cursor keys", {"\x1bOA\x1bOB\x1bOC\x1bOD\x1bOH\x1bOF"}, {1072, 1080, 1077, 1075, 1071, 1079}},
      {"SS3 F1-F4", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, {1059, 1060, 1061, 1062}},
      {"SS3 keypad Enter", {"\x1bOM"}, {13}},
      {"CSI F1, F2, F4 without modifier", {"\x1b[P\x1b[Q\x1b[S"}, {1059, 1060, 1062}},
      {"plain CSI R is a position report, not F3", {"\x1b[R"}, {-1}},
      {"plain CSI M is no key", {"\x1b[M"}, {-1}},
      {"Shift-Tab", {"\x1b[Z"}, {1015}},
      // CSI n ~ of xterm, vt220, rxvt and the Linux console.
      {"CSI n ~ editing keys", {"\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~"}, {1071, 1082, 1083, 1079, 1073, 1081}},
      {"CSI n ~ F1-F5 (rxvt, vt100 xterm)", {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~"}, {1059, 1060, 1061, 1062, 1063}},
      {"CSI n ~ F6-F12", {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~"},
       {1064, 1065, 1066, 1067, 1068, 1133, 1134}},
      {"CSI n ~ numbers of no key", {"\x1b[9~\x1b[16~\x1b[22~\x1b[25~\x1b[~"}, {-1, -1, -1, -1, -1}},
      // Modifier forms: ESC [ 1 ; m X and ESC [ n ; m ~, m = 1 + Shift 1 + Alt 2 + Ctrl 4.
      {"Ctrl cursor keys", {"\x1b[1;5A\x1b[1;5B\x1b[1;5C\x1b[1;5D\x1b[1;5H\x1b[1;5F"},
       {1141, 1145, 1116, 1115, 1119, 1117}},
      {"Shift and Alt cursor keys", {"\x1b[1;2A\x1b[1;2D\x1b[1;3A\x1b[1;3C\x1b[1;3F"}, {1072, 1075, 1152, 1157, 1159}},
      {"Ctrl wins over Shift and Alt", {"\x1b[1;6A\x1b[1;7B\x1b[1;8C\x1b[1;4D"}, {1141, 1145, 1116, 1155}},
      {"modifier 0 and 1 are none", {"\x1b[1;1A\x1b[1;0B"}, {1072, 1080}},
      {"modified F1-F4", {"\x1b[1;2P\x1b[1;5Q\x1b[1;3R\x1b[1;2S"}, {1084, 1095, 1106, 1087}},
      {"modified CSI n ~", {"\x1b[5;5~\x1b[6;5~\x1b[3;5~\x1b[2;3~\x1b[15;2~\x1b[21;3~\x1b[23;2~\x1b[24;5~"},
       {1132, 1118, 1147, 1162, 1088, 1113, 1135, 1138}},
      {"SS3 with the modifier as its only number", {"\x1bO5A\x1bO2P\x1bO3S"}, {1141, 1084, 1107}},
      // rxvt.
      {"rxvt Ctrl cursor keys", {"\x1bOa\x1bOb\x1bOc\x1bOd"}, {1141, 1145, 1116, 1115}},
      {"rxvt CSI lower-case forms", {"\x1b[a\x1b[d"}, {1141, 1115}},
      {"rxvt Home and End", {"\x1b[7~\x1b[8~\x1b[7;5~"}, {1071, 1079, 1119}},
      // The Linux console.
      {"Linux console F1-F5", {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"}, {1059, 1060, 1061, 1062, 1063}},
      {"Linux console: no F6 in that form", {"\x1b[[F"}, {-1}},
      // Esc alone against Esc and more.
      {"Esc alone", {"\x1b"}, {27}},
      {"Esc, a pause, then the rest is typed text", {"\x1b", Step::pause(), "[A"}, {27, '[', 'A'}},
      {"Esc Esc is two lone Escs", {"\x1b\x1b"}, {27, 27}},
      {"Esc before a sequence", {"\x1b\x1b[A"}, {27, 1072}},
      {"Esc before a database key", {"\x1b", Step::databaseKey(7)}, {27, DatabaseKeyMark + 7}},
      {"Alt and letters", {"\x1bq\x1bp\x1b" "a\x1bl\x1bv\x1bm\x1bK"}, {1016, 1025, 1030, 1038, 1047, 1050, 1037}},
      // Alt-digit and five Alt-letters stand for the function keys.
      {"Alt-1 ... Alt-0 are F1 ... F10",
       {"\x1b" "1\x1b" "2\x1b" "3\x1b" "4\x1b" "5\x1b" "6\x1b" "7\x1b" "8\x1b" "9\x1b" "0"},
       {1059, 1060, 1061, 1062, 1063, 1064, 1065, 1066, 1067, 1068}},
      {"Alt-t F11, Alt-e Shift-F5, Alt-z/x/c F12, Shift-F12, Ctrl-F12", {"\x1bt\x1b" "e\x1bz\x1bx\x1b" "c"},
       {1133, 1088, 1134, 1136, 1138}},
      {"the stand-in Alt-letters in upper case", {"\x1bT\x1b" "E\x1bZ\x1bX\x1b" "C"}, {1133, 1088, 1134, 1136, 1138}},
      {"Esc, a pause, then a digit is Esc and the digit", {"\x1b", Step::pause(), "5"}, {27, '5'}},
      {"Esc Esc digit is a lone Esc, then Alt-digit", {"\x1b\x1b" "5"}, {27, 1063}},
      {"Alt and other characters are no key", {"\x1b.\x1b \x1bä"}, {-1, -1, -1}},
      {"Alt and a character whose low byte is a letter", {"\x1b\xc5\xa1"}, {-1}},  // U+0161
      {"a sequence cut by a pause", {"\x1b[1;5", Step::pause(), "x"}, {-1, 'x'}},
      {"a sequence cut by a database key", {"\x1b[1;", Step::databaseKey(3)}, {-1, DatabaseKeyMark + 3}},
      {"a sequence too long is dropped at 16 bytes", {"\x1b[1111111111111111A"}, {-1, 'A'}},
      // Typed characters.
      {"ASCII and controls", {"a Z~\t\x01"}, {'a', ' ', 'Z', '~', 9, 1}},
      {"Backspace forms", {"\x7f\x08"}, {8, 8}},
      {"Enter forms", {"\r\n"}, {13, 13}},
      {"NUL is no key", {std::string(1, '\0')}, {-1}},
      {"UTF-8 to code page 437", {"äöÅé═█"}, {0x84, 0x94, 0x8F, 0x82, 0xCD, 0xDB}},
      // The nearest form the editor's conversion gives; '?' for none, as a key of its own.
      {"a character code page 437 lacks", {"€"}, {Key::Unconvertible}},
      {"dashes and curly quotes", {"–—“”‘"}, {'-', '-', '"', '"', '\''}},
      {"an ellipsis is three dots", {"…x"}, {'.', '.', '.', 'x'}},
      {"a zero-width space is no key", {"\u200b" "a"}, {-1, 'a'}},
      {"database keys pass through", {Step::databaseKey(1), "x", Step::databaseKey(2)},
       {DatabaseKeyMark + 1, 'x', DatabaseKeyMark + 2}},
  };
  return table;
}

TEST(KeyDecoder, DecodesEveryScriptOfTheTable) {
  for (const Row& row : rows()) {
    // All rows run in one test and a failed EXPECT does not stop the loop, so the trace is what
    // tells which row failed.
    SCOPED_TRACE(row.what);
    ScriptSource source(row.script);
    // Comparing whole lists also catches a key too many or too few, such as the rest of a broken
    // sequence turning up as typed text.
    EXPECT_EQ(source.decodeAll(), row.keys);
  }
}

// The names the program uses agree with the decoder's codes.
TEST(KeyDecoder, NamedKeysAreTheDecodedCodes) {
  struct Named {
    const char* script;
    KeyCode key;
  };
  // Different sequences may name the same key: "\x1bOP" and Esc with "1" must both give Key::F1.
  // The table above pins the numbers, and this list pins the names to them; "\x1b[1;2P", for one,
  // is 1084 there and Key::ShiftF1 here.
  const Named named[] = {
      {"\x1bOP", Key::F1},           {"\x1b[21~", Key::F10},        {"\x1b[24~", Key::F12},
      {"\x1b[1;2P", Key::ShiftF1},   {"\x1b[15;2~", Key::ShiftF5},  {"\x1b[1;5P", Key::CtrlF1},
      {"\x1b[1;3P", Key::AltF1},     {"\x1b[24;2~", Key::ShiftF12}, {"\x1b[24;5~", Key::CtrlF12},
      {"\x1b[1;5D", Key::CtrlLeft},  {"\x1b[1;5C", Key::CtrlRight}, {"\x1b[5;5~", Key::CtrlPgUp},
      {"\x1b[6;5~", Key::CtrlPgDn},  {"\x1b[2~", Key::Ins},         {"\x1b[3~", Key::Del},
      {"\x1b" "1", Key::F1},        {"\x1b" "0", Key::F10},       {"\x1b" "e", Key::ShiftF5},
      {"\x1bt", Key::F11},          {"\x1bz", Key::F12},          {"\x1bx", Key::ShiftF12},
      {"\x1b" "c", Key::CtrlF12},
  };
  for (const Named& n : named) {
    SCOPED_TRACE(n.script);
    ScriptSource source({Step(n.script)});
    // The expected list has one element, so each script must decode to that key and leave nothing
    // behind it.
    EXPECT_EQ(source.decodeAll(), std::vector<int>{n.key});
  }
}

}  // namespace
}  // namespace kvl
