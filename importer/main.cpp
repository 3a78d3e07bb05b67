// KVLAVAA: imports the downloaded QWK packets into the message base.
#include "common/config.h"
#include "common/startup.h"
#include "common/usage_texts.h"
#include "common/version_stamps.h"
#include "importer/driver.h"

int main(int argc, char** argv) {
  // Named packets are found from where the program was started.
  const std::vector<std::string> packets = kvl::fileArguments(argc, argv);
  if (auto status = kvl::beginProgram(argc, argv, {kvl::ImporterStamp, kvl::ImporterUsage, true})) return *status;
  kvl::Config config;
  if (kvl::readImporterConfig(config) != kvl::ConfigResult::Ok) return kvl::ConsoleConfigExit;
  return kvl::runImporter(config, packets);
}
