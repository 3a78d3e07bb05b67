#include "platform/locale_text.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <initializer_list>

#include "platform/cp437.h"
#include "platform/file_io.h"
#include "platform/safe_replace.h"
#include "platform/utf8_text.h"

namespace kvl {

namespace {

bool codesetIs(const char* cs, std::initializer_list<const char*> names) {
  if (!cs) return false;
  for (const char* n : names)
    if (std::strcmp(cs, n) == 0) return true;
  return false;
}

struct Decision {
  bool utf8 = false;
  std::string childLocale;  // a UTF-8 locale the environment does not name
};

// Once per run: the locale's code set; where that is plain ASCII (LANG unset
// or C) and standard output is a terminal, UTF-8 as the screen takes it, when the
// system has a UTF-8 locale.
Decision decide() {
  Decision d;
  const char* old = std::setlocale(LC_CTYPE, nullptr);
  std::string saved = old ? old : "C";
  std::setlocale(LC_CTYPE, "");
  const char* cs = nl_langinfo(CODESET);
  d.utf8 = codesetIs(cs, {"UTF-8", "utf8"});
  const bool ascii = codesetIs(cs, {"ANSI_X3.4-1968", "ASCII"});
  if (!d.utf8 && ascii && ::isatty(STDOUT_FILENO) == 1) {
    for (const char* name : Utf8LocaleNames) {
      if (std::setlocale(LC_CTYPE, name) && codesetIs(nl_langinfo(CODESET), {"UTF-8"})) {
        d.utf8 = true;
        d.childLocale = name;
        break;
      }
    }
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return d;
}

const Decision& decision() {
  static const Decision d = decide();
  return d;
}

// Rewrites `path` through `convert`; a file the conversion leaves alone is
// not touched.
template <typename Convert>
bool convertTextFile(const std::string& path, Convert convert) {
  if (!localeIsUtf8() || !fileExists(path)) return true;
  std::string text;
  if (!readWholeFile(path, text)) return false;
  std::string converted = convert(text);
  if (converted == text) return true;
  return replaceFile(path, converted);
}

}  // namespace

bool localeIsUtf8() { return decision().utf8; }

const char* utf8LocaleForChildren() {
  return decision().childLocale.empty() ? nullptr : decision().childLocale.c_str();
}

std::string fileSystemName(std::string_view cp437) {
  return localeIsUtf8() ? cp437ToUtf8(cp437) : std::string(cp437);
}

std::string nameFromFileSystem(std::string_view name) {
  return localeIsUtf8() ? utf8TextToCp437(name) : std::string(name);
}

bool textFileToEditor(const std::string& path) {
  return convertTextFile(path, [](const std::string& t) { return cp437ToUtf8(t); });
}

bool textFileFromEditor(const std::string& path) {
  return convertTextFile(path, [](const std::string& t) { return utf8TextToCp437(t); });
}

}  // namespace kvl
