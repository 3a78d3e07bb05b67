#include "common/startup.h"
#include "common/version_stamps.h"
#include "info/info_screen.h"

int main(int argc, char** argv) {
  if (kvl::beginProgram(argc, argv, kvl::InfoStamp)) return 0;
  kvl::showInfo();
  return 0;
}
