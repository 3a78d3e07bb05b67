/*
 * Shows the info screen once start-up lets the run continue; a stop request then decides the exit
 * status.
 */
#include "common/startup.h"
#include "common/usage_texts.h"
#include "common/version_stamps.h"
#include "info/info_screen.h"
#include "platform/stop_request.h"

int main(int argc, char** argv) {
  if (auto status = kvl::beginProgram(argc, argv, {kvl::InfoStamp, kvl::InfoUsage})) return *status;
  kvl::showInfo();
  return kvl::stopRequested() ? kvl::stopExitStatus() : 0;
}
