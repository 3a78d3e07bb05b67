/*
 * Edits one line of text in a heap buffer, inserting at the cursor. Key handling changes the
 * buffer, cursor and length together, then redraws the whole field. The rule kept throughout is 0
 * <= cursor <= length <= width, with a NUL at text[length]. init must run first, as drawing and
 * keys do nothing without a buffer.
 */
#include "toolkit/input_field.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace kvl {

InputField::~InputField() { delete[] text; }

void InputField::init(std::int16_t maxLen, std::string_view initialText) {
  if (maxLen < 0) maxLen = 0;
  delete[] text;
  height = 1;
  width = maxLen;
  // One byte more than the width, for the NUL: a field of 5 takes 6 bytes.
  text = new char[maxLen + 1];
  // A text longer than the field is cut to it; a NUL ends it early.
  std::size_t n = std::min<std::size_t>(initialText.size(), static_cast<std::size_t>(maxLen));
  n = std::min(n, strnlen(initialText.data(), n));
  std::memcpy(text, initialText.data(), n);
  text[n] = '\0';
  length = static_cast<std::int16_t>(n);
  cursor = length;
}

void InputField::draw() {
  if (!text) return;
  screen.setPosition(row, column);
  screen.setBackground(focused ? Colour::Magenta : Colour::Blue);
  screen.setTextColor(Colour::White);
  screen.write(std::string_view(text, static_cast<std::size_t>(length)));
  // Spaces up to the width wipe what a shortened text leaves behind: width 10 and length 4 give 6.
  screen.write(std::string(static_cast<std::size_t>(width - length), ' '));
  if (focused) screen.setPosition(row, column + cursor);
}

void InputField::focus() {
  focused = 1;
  screen.setCursorShape(CursorUnderline);
  draw();
}

void InputField::unfocus() {
  focused = 0;
  screen.setCursorShape(CursorHidden);
  draw();
}

void InputField::handleKey(KeyCode key) {
  if (!text) return;
  if (key == Key::Del) {
    text[0] = '\0';
    cursor = 0;
    length = 0;
  } else if (key == Key::Left) {
    if (cursor <= 0) return;
    --cursor;
  } else if (key == Key::Right) {
    if (cursor >= length) return;
    ++cursor;
  } else if (key == Key::Unconvertible) {
    // Kept as '?', as the editor's conversion keeps it, with the tone.
    screen.refuseKey();
    if (length >= width) return;
    // The count includes the NUL: "abc" with the cursor at 1 moves the 3 bytes "bc" and NUL.
    std::memmove(text + cursor + 1, text + cursor, static_cast<std::size_t>(length - cursor + 1));
    text[cursor] = '?';
    ++cursor;
    ++length;
  } else if (isExtendedKey(key)) {
    // Del, Left, Right and Unconvertible are extended codes too, so their branches must stand
    // before this one.
    return;
  } else if (key == Key::Backspace) {
    if (cursor == 0) {
      screen.refuseKey();
      return;
    }
    // Closes the gap over the character before the cursor: "abc" with the cursor at 2 becomes
    // "ac".
    std::memmove(text + cursor - 1, text + cursor, static_cast<std::size_t>(length - cursor + 1));
    --cursor;
    --length;
  } else if ((key >= 32 && key <= 126) || (key >= 128 && key <= 255)) {
    if (length >= width) {
      screen.refuseKey();
      return;
    }
    std::memmove(text + cursor + 1, text + cursor, static_cast<std::size_t>(length - cursor + 1));
    text[cursor] = static_cast<char>(key);
    ++cursor;
    ++length;
  } else {
    return;
  }
  draw();
}

}  // namespace kvl
