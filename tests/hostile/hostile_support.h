// Hostile-input tests: an installation inside a parent directory of its own,
// whose every file is compared before and after a run, and a search path of
// canary commands that record any command a program starts.
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/message_entry.h"
#include "tests/support/board.h"
#include "tests/support/qwk_packet.h"
#include "tests/support/temp_install.h"
#include "toolkit/keys.h"
#include "toolkit/memory_terminal.h"

namespace kvl::test {

// Every entry under a directory: relative path -> type, mode and contents.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshotTree(const std::string& root);

// The paths that differ between two snapshots (added, removed or changed).
std::vector<std::string> changedPaths(const Snapshot& before, const Snapshot& after);

// How a child is started by runChild.
struct ChildOptions {
  long fileSizeLimit = -1;     // RLIMIT_FSIZE in bytes; -1 none. SIGXFSZ is ignored, so writes fail.
  bool unprivileged = false;   // when root: run as nobody, so that file modes bind
  long killAfterMicros = -1;   // SIGKILL this long after the start; -1 never
  std::vector<std::string> env;
};

// Runs argv from "/" with standard input at its end, output captured, as
// `options` say; a child that runs past 120 s is killed.
ProcessResult runChild(const std::vector<std::string>& argv, const ChildOptions& options);

// Runs `body` in a forked child as `options` say (no exec); its exit status.
// The child's failed checks are added to the running test in the parent.
int forkChild(const std::function<int()>& body, const ChildOptions& options);

// Carries the failed checks of a forked child to the parent, where a
// GoogleTest failure would otherwise vanish with the child. Made before the
// fork; the child calls inChild() first and leaves through exitStatus(), the
// parent calls collect() once the child is gone.
class ChildChecks {
 public:
  ChildChecks();
  ~ChildChecks();
  ChildChecks(const ChildChecks&) = delete;
  ChildChecks& operator=(const ChildChecks&) = delete;

  void inChild();
  // The child's exit status: `status`, or ChildCheckFailed when it is 0
  // and a check failed.
  int exitStatus(int status) const;
  // In the parent: the read end, to drain while the child runs.
  int readEnd() const { return fds_[0]; }
  void drain();
  // Adds the child's failures to the running test.
  void collect();

  static constexpr int ChildCheckFailed = 124;

 private:
  int fds_[2] = {-1, -1};
  std::string text_;
  std::unique_ptr<::testing::TestPartResultArray> results_;
};

// Hands the tree to nobody when running as root (see unprivileged).
void giveToNobody(const std::string& root);

class HostileTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  TempInstall& install() { return *install_; }
  // The installation's path relative to the parent, ending in '/'.
  std::string installName() const { return installName_; }
  const std::string& parent() const { return parent_; }

  // Runs a program of the installation with only the canary commands on
  // its search path and standard input at its end.
  ProcessResult run(const std::string& program, std::string_view input = {});
  // The same with a file size limit, as nobody, or killed after a while.
  ProcessResult runWith(const std::string& program, ChildOptions options);
  std::string canaryPath() const { return canaryDir_.substr(0, canaryDir_.size() - 1); }

  // Runs the reader in this process on a memory terminal with `keys`, in
  // the installation directory; false when it wanted more keys than given.
  // In a forked child, run it through forkChild, so that its checks count.
  bool readerSession(const std::vector<KeyCode>& keys, MemoryTerminal* shown = nullptr);

  // Commands the canaries saw started, one line each ("touch X").
  std::string canaryLog() const;

  // Writes a packet into the packet directory (PAKETIT/).
  void putPacket(const std::string& name, const std::vector<QwkFile>& files);
  void putPacketBytes(const std::string& name, const std::string& bytes);

  // Imports `packet` through the real kvlavaa and expects it imported.
  void importGood(const QwkPacket& packet);

  // Remembers the whole parent directory.
  void takeSnapshot();
  // Expects every path changed since takeSnapshot() to start with one of
  // `allowed` (relative to the installation; "" allows nothing) and the
  // canaries never to have run.
  void expectOnlyChanged(const std::vector<std::string>& allowed);

  std::string dataFile(const std::string& name) const { return install_->path("DATA/" + name); }

 private:
  std::string parent_;
  std::string canaryDir_;
  std::string installName_;
  std::string savedTmpdir_;
  bool hadTmpdir_ = false;
  std::unique_ptr<TempInstall> install_;
  Snapshot before_;
};

// The base of `id` in `dataDir` keeps its invariants (baseInconsistency);
// adds a failure naming the first break to the running test.
void expectBaseConsistent(const std::string& dataDir, const std::string& id);

// The subjects of the base, in index order.
std::vector<std::string> subjects(const std::vector<MessageEntry>& entries);

// A packet of `count` messages over conferences 0 and 1 with subjects
// "<stem>0001"...
QwkPacket packetOf(int count, const std::string& stem, const std::string& packetTime);

// The packet time of the first packet the tests import into a board.
inline const std::string StoredTime = "03-17-1997,21:05:00";

}  // namespace kvl::test
