// Base of the reader's screen controls: a rectangle that draws itself,
// takes and loses the focus and reacts to keys.
#pragma once

#include <cstdint>

#include "toolkit/keys.h"
#include "toolkit/screen.h"

namespace kvl {

class Control {
 public:
  explicit Control(Screen& target) : screen(target) {}
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // Window-relative place and size; `focused` is 1 while the control has the focus.
  std::int16_t column = 0, row = 0, height = 0, width = 0, focused = 0;

  // Kept for the layout of the operation table; nothing calls it.
  virtual void reserved(std::int16_t, std::int16_t) {}
  virtual void draw();
  virtual void focus();
  virtual void unfocus();
  virtual void handleKey(KeyCode key);

 protected:
  Screen& screen;
};

}  // namespace kvl
