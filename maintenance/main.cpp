#include "common/startup.h"
#include "common/version_stamps.h"
#include "maintenance/compaction.h"

int main(int argc, char** argv) {
  if (kvl::beginProgram(argc, argv, kvl::CleanerStamp)) return 0;
  kvl::compactMessageBase();
  return 0;
}
