#include "packer/run.h"

#include <unistd.h>

#include "common/bbs_id.h"
#include "common/reply_store.h"
#include "packer/work_dir.h"
#include "platform/dir_search.h"
#include "platform/safe_replace.h"
#include "platform/stop_request.h"

namespace kvl {

int runPacker(const Config& config, const RunStamp& stamp) {
  const std::vector<std::string> indexes = findReplyIndexes();
  if (indexes.empty()) return 0;

  const Config onDisk = configOnFileSystem(config);
  PackerRun run{onDisk, onDisk.workDir + WorkDirName, stamp};
  FileLock workLock;
  if (!prepareWorkDir(run.workDir, workLock)) return 0;
  // A run stopped while PKZIP wrote left its hidden packet; the lock says
  // no other run is writing one now.
  removeStagedLeftovers(run.config.replyPacketDir, [](std::string_view name) {
    return name.size() > 4 && name.ends_with(".REP") && isValidBbsId(name.substr(0, name.size() - 4));
  });
  for (const std::string& name : indexes) {
    buildReplyPacket(run, name);
    cleanWorkDirectory(run.workDir);
    // A stop waits for the board in hand.
    if (stopRequested()) break;
  }
  // The lock file stays, as the importer's does (see runImporter).
  removeWorkDirectory(run.workDir);
  return stopRequested() ? stopExitStatus() : 0;
}

}  // namespace kvl
