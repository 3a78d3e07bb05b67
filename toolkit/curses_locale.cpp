#include "toolkit/curses_locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

namespace kvl {

std::string currentCtypeLocale() {
  const char* name = std::setlocale(LC_CTYPE, nullptr);
  return name ? name : "C";
}

bool takeTerminalLocale() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  bool utf8 = std::strcmp(codeset, "UTF-8") == 0;
  // Under the C locale the terminal itself is still almost always UTF-8;
  // the line characters need it, so take a UTF-8 locale when there is one.
  if (!utf8 && (std::strcmp(codeset, "ANSI_X3.4-1968") == 0 || std::strcmp(codeset, "ASCII") == 0)) {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
      if (std::setlocale(LC_CTYPE, name) && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) {
        utf8 = true;
        break;
      }
    }
    if (!utf8) std::setlocale(LC_CTYPE, "");
  }
  return utf8;
}

void restoreCtypeLocale(const std::string& name) { std::setlocale(LC_CTYPE, name.c_str()); }

}  // namespace kvl
