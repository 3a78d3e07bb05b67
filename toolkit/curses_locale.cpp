#include "toolkit/curses_locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

#include "platform/locale_text.h"

namespace kvl {

std::string currentCtypeLocale() {
  const char* name = std::setlocale(LC_CTYPE, nullptr);
  return name ? name : "C";
}

bool takeTerminalLocale() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return true;
  // Under the C locale the terminal itself is still almost always UTF-8:
  // the one decision of the code page says so, and the screen follows it.
  if (const char* name = utf8LocaleForChildren()) {
    if (std::setlocale(LC_CTYPE, name) && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return true;
    std::setlocale(LC_CTYPE, "");
  }
  return false;
}

void restoreCtypeLocale(const std::string& name) { std::setlocale(LC_CTYPE, name.c_str()); }

}  // namespace kvl
