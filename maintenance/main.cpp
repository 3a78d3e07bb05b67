/*
 * Runs the compaction after start-up; a board that fails leaves the exit status alone, while a
 * stop changes it.
 */
#include "common/startup.h"
#include "common/usage_texts.h"
#include "common/version_stamps.h"
#include "maintenance/compaction.h"
#include "platform/stop_request.h"

int main(int argc, char** argv) {
  if (auto status = kvl::beginProgram(argc, argv, {kvl::CleanerStamp, kvl::CleanerUsage})) return *status;
  kvl::compactMessageBase();
  return kvl::stopRequested() ? kvl::stopExitStatus() : 0;
}
