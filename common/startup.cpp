#include "startup.h"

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

// The first argument beginning with '-' decides; other arguments are ignored
// as they always were.
Option optionOf(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr || argv[i][0] != '-') continue;
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") return Option::Help;
    if (arg == "--version") return Option::Version;
    return Option::Unknown;
  }
  return Option::None;
}

// Standard error gets the same conversion as the console writer.
void writeError(std::string_view cp437) {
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
  if (isVersionStampRequest(argc, argv)) {
    console::write(program.stamp);
    return 0;
  }
  switch (optionOf(argc, argv)) {
    case Option::Help:
      console::write(program.usage);
      console::flush();
      return 0;
    case Option::Version:
      console::write(program.stamp);
      return 0;
    case Option::Unknown:
      writeError(program.usage);
      return UsageErrorExit;
    case Option::None: break;
  }
  std::signal(SIGXFSZ, SIG_IGN);
  installStopHandlers();
  changeToProgramDirectory(argc > 0 ? argv[0] : nullptr);
  return std::nullopt;
}

}  // namespace kvl
