// One-line text entry that always inserts.
#pragma once

#include <cstdint>
#include <string_view>

#include "toolkit/control.h"

namespace kvl {

class InputField : public Control {
 public:
  explicit InputField(Screen& target) : Control(target) {}
  ~InputField() override;

  // The text, NUL-terminated, `width` + 1 bytes; null before `init`.
  char* text = nullptr;
  std::int16_t cursor = 0;  // the next character goes before text[cursor]
  std::int16_t length = 0;

  std::int16_t maxLength() const { return width; }

  // Sets height 1 and width `maxLength`, takes the initial text (cut to the
  // maximum) and puts the cursor after it. Does not draw.
  void init(std::int16_t maxLength, std::string_view initialText);

  void draw() override;
  void focus() override;
  void unfocus() override;
  void handleKey(KeyCode key) override;
};

}  // namespace kvl
