#include "common/startup.h"
#include "common/version_stamps.h"

int main(int argc, char** argv) {
  if (kvl::beginProgram(argc, argv, kvl::CleanerStamp)) return 0;
  return 0;
}
