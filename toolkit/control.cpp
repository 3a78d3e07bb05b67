/*
 * Default control behaviour: focus changes redraw, while drawing and keys do nothing.
 */
#include "toolkit/control.h"

namespace kvl {

Control::~Control() = default;

void Control::draw() {}

void Control::focus() {
  focused = 1;
  draw();
}

void Control::unfocus() {
  focused = 0;
  draw();
}

void Control::handleKey(KeyCode) {}

}  // namespace kvl
