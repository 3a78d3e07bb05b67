// KVLAVAA: imports the downloaded QWK packets into the message base.
#include "common/config.h"
#include "common/startup.h"
#include "common/version_stamps.h"
#include "importer/driver.h"

int main(int argc, char** argv) {
  if (kvl::beginProgram(argc, argv, kvl::ImporterStamp)) return 0;
  kvl::Config config;
  if (kvl::readImporterConfig(config) != kvl::ConfigResult::Ok) return kvl::ConsoleConfigExit;
  return kvl::runImporter(config);
}
