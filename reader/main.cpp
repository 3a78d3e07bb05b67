#include "common/config.h"
#include "common/startup.h"
#include "common/version_stamps.h"

int main(int argc, char** argv) {
  if (kvl::beginProgram(argc, argv, kvl::ReaderStamp)) return 0;
  kvl::Config config;
  if (kvl::readReaderConfig(config) != kvl::ConfigResult::Ok) return kvl::ReaderConfigExit;
  return 0;
}
