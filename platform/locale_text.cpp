#include "platform/locale_text.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

#include "platform/cp437.h"
#include "platform/file_io.h"
#include "platform/safe_replace.h"
#include "platform/utf8_text.h"

namespace kvl {

namespace {

bool environmentIsUtf8() {
  const char* old = std::setlocale(LC_CTYPE, nullptr);
  std::string saved = old ? old : "C";
  std::setlocale(LC_CTYPE, "");
  const char* cs = nl_langinfo(CODESET);
  bool utf8 = cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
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

bool localeIsUtf8() {
  static const bool utf8 = environmentIsUtf8();
  return utf8;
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
