// PKZIP <archive> <directory>/*.* ...: packs a reply packet for the packer.
#include <string>
#include <vector>

#include "archiver/pack.h"
#include "platform/paths.h"

int main(int argc, char** argv) {
  std::string archive = argc > 1 ? kvl::localPath(argv[1]) : std::string();
  std::vector<std::string> sources(argv + (argc > 2 ? 2 : argc), argv + argc);
  return static_cast<int>(kvl::packFiles(archive, sources));
}
