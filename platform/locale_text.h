// Where the system's code page 437 meets a UTF-8 desktop: names on the file
// system, the text a user's editor works on. Under any other locale the
// bytes pass unchanged.
#pragma once

#include <string>
#include <string_view>

namespace kvl {

// The UTF-8 locales tried, in order, where the environment names none.
inline constexpr const char* Utf8LocaleNames[] = {"C.UTF-8", "C.utf8", "en_US.UTF-8"};

// The one decision of the terminal's code page, made once and used at every
// edge (screen, console, editor's file, file names): UTF-8 when the
// environment's locale (LC_ALL, LC_CTYPE, LANG) has the UTF-8 code set, and
// also when it says plain ASCII (unset or C) while a terminal is in use and
// the system has a UTF-8 locale, as a desktop terminal then still is. The
// program's own locale is left as it is.
bool localeIsUtf8();
// The UTF-8 locale taken in that second case, for the user's editor, which
// should read its file the same way; null otherwise.
const char* utf8LocaleForChildren();

// A name held in code page 437 (a setting of KUVELO.INI, a typed file name)
// as the file system and the shell take it.
std::string fileSystemName(std::string_view cp437);
// A name from the file system back in code page 437, for the screen or the
// console.
std::string nameFromFileSystem(std::string_view name);

// The pair around the user's editor: the text file turned into the
// locale's form before it starts, and back into code page 437 when it has
// ended (also when it could not be started, or was stopped). A missing
// file is no failure; false when the file could not be read or replaced.
bool textFileToEditor(const std::string& path);
bool textFileFromEditor(const std::string& path);

}  // namespace kvl
