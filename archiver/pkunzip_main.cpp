// PKUNZIP <archive> [<directory>]: unpacks a packet for the importer.
#include "archiver/unpack.h"
#include "platform/console.h"
#include "platform/paths.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    kvl::console::write("PKUNZIP: k\x84ytt\x94: PKUNZIP arkisto [hakemisto]\r\n");
    return static_cast<int>(kvl::UnpackStatus::Usage);
  }
  // Without a second argument the members land in the current directory. The status number becomes
  // the exit code below, so a missing archive exits with 9.
  std::string directory = argc == 3 ? kvl::localPath(argv[2]) : std::string(".");
  kvl::UnpackResult r = kvl::unpackArchive(kvl::localPath(argv[1]), directory);
  return static_cast<int>(r.status);
}
