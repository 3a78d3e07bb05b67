// What the info tests share: the pager's prompt and the readme they page.
#pragma once

#include <string>

#include "tests/support/temp_install.h"

namespace kvl::test {

// The prompt the pager shows at the foot of each full page.
inline const std::string kPrompt = "\r\n                    - Jatkuu, paina jotain n\x84pp\x84int\x84 -";

// A readme of `lines` lines "Rivi 1" ... "Rivi <lines>".
inline void writeReadme(const TempInstall& install, int lines) {
  std::string readme;
  for (int i = 1; i <= lines; ++i) readme += "Rivi " + std::to_string(i) + "\r\n";
  writeFile(install.path("LUEMINUT.TXT"), readme);
}

}  // namespace kvl::test
