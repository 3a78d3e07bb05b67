/*
 * Decides from the command line whether a program runs at all: beginProgram either answers a
 * request and returns an exit status, or prepares the process and returns nothing, so that the
 * program goes on. optionOf only classifies the arguments and leaves the printing to beginProgram.
 * fileArguments depends on the working directory, which beginProgram changes, so it has to run
 * first.
 */
#include "startup.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/locale_text.h"
#include "platform/paths.h"
#include "platform/stop_request.h"

namespace kvl {

namespace {

enum class Option { None, Help, Version, Unknown };

// The first argument beginning with '-' decides; without one, an argument
// of a program that takes no files is refused as an unknown option is.
Option optionOf(int argc, char** argv, bool takesArguments) {
  // Remembered rather than refused at once, so that a later option still decides: in a program
  // that takes no files, "x -h" gives Help and "x" alone Unknown.
  bool other = false;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr) continue;
    if (argv[i][0] != '-') {
      other = true;
      continue;
    }
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") return Option::Help;
    if (arg == "--version") return Option::Version;
    return Option::Unknown;
  }
  return other && !takesArguments ? Option::Unknown : Option::None;
}

// Standard error gets the same conversion as the console writer.
void writeError(std::string_view cp437) {
  // Pending console output goes out first, so that the message follows it.
  console::flush();
  const std::string text = localeIsUtf8() ? cp437ToUtf8(cp437) : std::string(cp437);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

bool isVersionStampRequest(int argc, char** argv) {
  return argc >= 2 && argv[1] != nullptr && argv[1][0] == '#';
}

std::optional<int> beginProgram(int argc, char** argv, const ProgramFacts& program) {
  // Tested before the options, because optionOf would take '#' for a plain argument.
  if (isVersionStampRequest(argc, argv)) {
    console::write(program.stamp);
    return 0;
  }
  switch (optionOf(argc, argv, program.takesArguments)) {
    case Option::Help:
      console::write(program.usage);
      console::flush();
      return 0;
    case Option::Version:
      console::write(program.stamp);
      // On a terminal the shell's prompt must not follow on the same line.
      if (::isatty(STDOUT_FILENO) == 1 && (program.stamp.empty() || program.stamp.back() != '\n'))
        console::write("\n");
      return 0;
    case Option::Unknown:
      writeError(program.usage);
      return UsageErrorExit;
    case Option::None: break;
  }
  // What changes the process starts here, after the answers: --help leaves signals and directory
  // as they were.
  std::signal(SIGXFSZ, SIG_IGN);
  installStopHandlers();
  changeToProgramDirectory(argc > 0 ? argv[0] : nullptr);
  return std::nullopt;
}

std::vector<std::string> fileArguments(int argc, char** argv) {
  std::vector<std::string> files;
  std::string cwd;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr || argv[i][0] == '-' || argv[i][0] == '\0') continue;
    std::string name = argv[i];
    if (name[0] != '/') {
      // Looked up once, at the first relative name: from /home/u, A.QWK becomes /home/u/A.QWK.
      if (cwd.empty()) {
        char buf[4096];
        cwd = ::getcwd(buf, sizeof buf) ? buf : ".";
        if (cwd.back() != '/') cwd += '/';
      }
      name = cwd + name;
    }
    files.push_back(std::move(name));
  }
  return files;
}

}  // namespace kvl
