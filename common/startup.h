// The start shared by all five programs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvl {

// True when the first argument begins with '#'.
bool isVersionStampRequest(int argc, char** argv);

// What a program answers to its command line: the version stamp (the '#'
// argument and --version) and a short usage text in code page 437 (-h,
// --help, and on standard error for any other option).
struct ProgramFacts {
  std::string_view stamp;
  std::string_view usage;
  // Whether arguments not beginning with '-' are the program's own (the
  // importer's packets, the transfer's boards); a program that takes none
  // refuses them as it does an unknown option.
  bool takesArguments = false;
};

// Exit statuses of the command line itself.
inline constexpr int UsageErrorExit = 2;

// The common start: answers the '#' argument, -h/--help, --version and any
// other argument beginning with '-', and returns the status to end with
// then, before anything is touched. Otherwise makes the installation
// directory current and returns nothing. A file-size limit is made a write
// error instead of a signal.
std::optional<int> beginProgram(int argc, char** argv, const ProgramFacts& program);

// The arguments that name files, made absolute against the directory the
// program was started in: called before beginProgram changes it. In the
// file system's form, as given.
std::vector<std::string> fileArguments(int argc, char** argv);

}  // namespace kvl
