// Where the system's code page 437 meets a UTF-8 desktop: names on the file
// system, the text a user's editor works on. Under any other locale the
// bytes pass unchanged.
#pragma once

#include <string>
#include <string_view>

namespace kvl {

// Whether the environment's locale (LC_ALL, LC_CTYPE, LANG) has the UTF-8
// code set; the program's own locale is left as it is. Asked once.
bool localeIsUtf8();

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
