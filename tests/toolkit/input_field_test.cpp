/*
 * Tests InputField on a Screen backed by an in-memory terminal. The table cases set a text, move
 * the cursor left, play keys, and then compare text, cursor, refusal tones and the drawn row. The
 * fixture tests below cover colours, the cursor and which keys cause a redraw. Drawing is read
 * back from the Screen at once, while the terminal's cursor state is checked after present().
 */
#include "toolkit/input_field.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "toolkit/memory_terminal.h"

namespace kvl {
namespace {

using namespace kvl::literals;
using Tones = std::vector<std::pair<unsigned, unsigned>>;

struct EditCase {
  const char* name;
  int maxLength;
  std::string initial;
  int leftPresses;  // moves the cursor from the end before the keys
  std::vector<KeyCode> keys;
  std::string text;
  int cursor;
  int refusals;  // tones of 880 Hz, 0.2 s
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of a dump of the object.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }


class InputFieldEdit : public ::testing::TestWithParam<EditCase> {
 protected:
  // Must stay declared before `screen`, whose initialiser uses it: members are constructed in the
  // order of declaration.
  MemoryTerminal term;
  Screen screen{term};
};

TEST_P(InputFieldEdit, TextCursorAndTones) {
  const EditCase& c = GetParam();
  InputField field(screen);
  field.column = 15;
  field.row = 1;
  field.init(static_cast<std::int16_t>(c.maxLength), c.initial);
  field.focus();
  // These presses count towards the tones checked below, so Left has to stay silent even at the
  // start of the text.
  for (int i = 0; i < c.leftPresses; ++i) field.handleKey(Key::Left);
  for (KeyCode k : c.keys) field.handleKey(k);
  EXPECT_EQ(std::string(field.text), c.text);
  EXPECT_EQ(field.length, static_cast<int>(c.text.size()));
  EXPECT_EQ(field.cursor, c.cursor);
  // As many equal pairs as refusals; 2 is the length in tenths of a second. Zero refusals make an
  // empty list, so an unexpected tone fails the case too.
  EXPECT_EQ(term.tones(), Tones(c.refusals, {880u, 2u}));
  // The field shows the text and pads it to its full length.
  EXPECT_EQ(screen.rowText(1).substr(14, c.maxLength),
            c.text + std::string(c.maxLength - c.text.size(), ' '));
}

// Exactly as long as the fields that use it, so any further character has to be refused.
const std::string full25(25, 'z');

// In insert_in_middle the cursor starts at 3, two Lefts bring it to 1, and 'X' goes in there:
// "aXbc" with the cursor at 2. In fill_to_max three letters fit and the fourth gives the one tone.
// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputFieldEdit,
    ::testing::Values(
        EditCase{"insert_in_middle", 25, "abc", 2, {'X'}, "aXbc", 2, 0},
        EditCase{"backspace_in_middle", 25, "abc", 1, {Key::Backspace}, "ac", 1, 0},
        EditCase{"right_at_end", 25, "abc", 0, {Key::Right}, "abc", 3, 0},
        EditCase{"left_from_end", 25, "abc", 0, {Key::Left}, "abc", 2, 0},
        EditCase{"left_at_start", 25, "abc", 3, {Key::Left}, "abc", 0, 0},
        EditCase{"del_anywhere", 25, "abc", 1, {Key::Del}, "", 0, 0},
        EditCase{"backspace_at_start", 25, "abc", 3, {Key::Backspace}, "abc", 0, 1},
        EditCase{"backspace_empty", 25, "", 0, {Key::Backspace, Key::Backspace}, "", 0, 2},
        EditCase{"full_refuses", 25, full25, 0, {'a'}, full25, 25, 1},
        EditCase{"full_refuses_in_middle", 25, full25, 10, {'a', 132}, full25, 15, 2},
        EditCase{"finnish_letters", 10, "", 0, {132, 148, 142}, "\x84\x94\x8E", 3, 0},
        EditCase{"ignored_keys", 10, "ab", 0, {127, Key::Enter, Key::Esc, 9, 1, Key::Up, Key::F1, Key::Ins}, "ab", 2, 0},
        EditCase{"path_appends", 40, "C:\\", 0, {'M', 'S'}, "C:\\MS", 5, 0},
        EditCase{"fill_to_max", 3, "", 0, {'a', 'b', 'c', 'd'}, "abc", 3, 1},
        // A character with no code page 437 form is kept as '?', with the tone.
        EditCase{"unconvertible_is_a_question_mark", 10, "ab", 1, {Key::Unconvertible}, "a?b", 2, 1},
        EditCase{"unconvertible_when_full", 2, "ab", 0, {Key::Unconvertible}, "ab", 2, 1}),
    [](const auto& p) { return std::string(p.param.name); });

class InputFieldTest : public ::testing::Test {
 protected:
  MemoryTerminal term;
  Screen screen{term};
};

TEST_F(InputFieldTest, FocusedDrawsMagentaWithCursorOnTheEditingPosition) {
  InputField field(screen);
  field.column = 2;
  field.row = 3;
  field.init(10, "hello");
  field.handleKey(Key::Left);  // unfocused: still edits, draws blue
  field.focus();
  EXPECT_EQ(screen.cursorShape(), CursorUnderline);
  // Ten cells from column 2 end at column 11; column 12, checked after the loop, must stay
  // untouched. Note that cell() takes the row first.
  for (int c = 2; c <= 11; ++c) {
    EXPECT_EQ(screen.cell(3, c).bg, Colour::Magenta) << c;
    EXPECT_EQ(screen.cell(3, c).fg, Colour::White) << c;
  }
  EXPECT_EQ(screen.cell(3, 12).bg, Colour::Black);
  EXPECT_EQ(screen.positionRow(), 3);
  // init leaves the cursor at 5, after "hello", and the one Left moves it to 4, which is screen
  // column 6.
  EXPECT_EQ(screen.positionColumn(), 2 + 4);

  // The terminal shows the underline cursor on the editing position.
  screen.present();
  EXPECT_TRUE(term.presentedCursorVisible());
  EXPECT_EQ(term.presentedCursorRow(), 3);
  EXPECT_EQ(term.presentedCursorColumn(), 6);

  field.unfocus();
  // Without a new present() the terminal would still report the cursor state of the earlier one.
  screen.present();
  EXPECT_FALSE(term.presentedCursorVisible());
  EXPECT_EQ(screen.cursorShape(), CursorHidden);
  for (int c = 2; c <= 11; ++c) EXPECT_EQ(screen.cell(3, c).bg, Colour::Blue) << c;
  EXPECT_EQ(screen.positionColumn(), 12);  // left after the field
}

TEST_F(InputFieldTest, InitDoesNotDrawAndCutsALongText) {
  InputField field(screen);
  field.column = 1;
  field.row = 1;
  field.init(4, "abcdefg");
  EXPECT_EQ(screen.rowText(1), std::string(80, ' '));
  EXPECT_STREQ(field.text, "abcd");
  // The cursor stands at the end of the cut text, not of the seven characters given.
  EXPECT_EQ(field.cursor, 4);
  EXPECT_EQ(field.height, 1);
  EXPECT_EQ(field.width, 4);
}

TEST_F(InputFieldTest, ExtendedKeysOtherThanEditingOnesDoNotRedraw) {
  InputField field(screen);
  field.column = 1;
  field.row = 1;
  field.init(5, "ab");
  field.focus();
  // Overwrites the field's cells behind its back: as long as "##" remains, the field has not drawn
  // itself again.
  screen.setPosition(1, 1);
  screen.write("##");
  field.handleKey(Key::PgDn);
  field.handleKey(Key::Right);  // at the end: refused silently, no redraw
  EXPECT_EQ(screen.rowText(1).substr(0, 2), "##");
  // The counter-check: a Left that does move the cursor redraws the field and wipes out the marks.
  field.handleKey(Key::Left);
  EXPECT_EQ(screen.rowText(1).substr(0, 2), "ab");
  EXPECT_TRUE(term.tones().empty());
}

}  // namespace
}  // namespace kvl
