// The character type locale while the screen is in use: the user's, or a
// UTF-8 one when the user's is plain ASCII, since the line characters need it.
#pragma once

#include <string>

namespace kvl {

std::string currentCtypeLocale();
// Takes the terminal's locale; true when its character set is UTF-8.
bool takeTerminalLocale();
void restoreCtypeLocale(const std::string& name);

}  // namespace kvl
