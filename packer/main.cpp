// KVLVAST: packs every board's replies into <bbsId>.REP for upload.
#include <ctime>

#include "common/config.h"
#include "common/startup.h"
#include "common/usage_texts.h"
#include "common/version_stamps.h"
#include "packer/run.h"

int main(int argc, char** argv) {
  if (auto status = kvl::beginProgram(argc, argv, {kvl::PackerStamp, kvl::PackerUsage})) return *status;
  kvl::Config config;
  if (kvl::readPackerConfig(config, kvl::PackerHeading) != kvl::ConfigResult::Ok) return kvl::ConsoleConfigExit;
  // The clock is read once for the whole run, so replies packed after the minute changes still
  // carry the same time as the first one.
  return kvl::runPacker(config, kvl::makeRunStamp(std::time(nullptr)));
}
