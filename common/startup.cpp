#include "startup.h"

#include <csignal>

#include "platform/console.h"
#include "platform/paths.h"

namespace kvl {

bool isVersionStampRequest(int argc, char** argv) {
  return argc >= 2 && argv[1] != nullptr && argv[1][0] == '#';
}

bool beginProgram(int argc, char** argv, std::string_view stamp) {
  if (isVersionStampRequest(argc, argv)) {
    console::write(stamp);
    return true;
  }
  std::signal(SIGXFSZ, SIG_IGN);
  changeToProgramDirectory(argc > 0 ? argv[0] : nullptr);
  return false;
}

}  // namespace kvl
