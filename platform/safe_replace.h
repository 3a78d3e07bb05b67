// Whole-file replacement that never leaves a half-written file behind.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kvl {

// Writes new contents beside `target` in a hidden temporary file of the
// same directory; commit() renames it over the target. Until then the old
// file is untouched, and a staged file never committed is removed.
class StagedFile {
 public:
  explicit StagedFile(std::string target) : target_(std::move(target)) {}
  ~StagedFile() { discard(); }
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // True when every byte and the close succeeded.
  bool write(std::string_view data);
  // Writes one piece of the contents; false when that failed.
  using PieceWriter = std::function<bool(std::string_view)>;
  // The same for contents made in pieces, so that a large file is never
  // held whole: `produce` hands each piece to its writer and returns false
  // when one could not be written.
  bool write(const std::function<bool(const PieceWriter&)>& produce);
  bool staged() const { return !temp_.empty(); }
  bool committed() const { return committed_; }
  // Renames the staged file over the target; false if nothing was staged.
  // A failed rename discards the staged file.
  bool commit();
  // As commit(), but a failed rename keeps the staged file.
  bool tryCommit();
  void discard();
  // Forgets the staged file without removing it: a journal names it.
  void leaveForJournal() { temp_.clear(); }
  const std::string& target() const { return target_; }
  const std::string& temporary() const { return temp_; }

 private:
  std::string target_;
  std::string temp_;
  bool committed_ = false;
};

// Stage and commit in one step.
bool replaceFile(const std::string& path, std::string_view data);

// Commits staged files that must change together: all of `group` or none
// of it. The old files are kept under hidden names while the renames run,
// and a journal in their directory names every staged file, its target and
// that copy, so a program stopped between the renames leaves the journal
// and finishReplacement() completes the change on the next start. When a
// rename fails, the targets already replaced get their old files back; if
// even that fails the journal stays for the next start. `afterwards` are
// renamed once the group is in place, each on its own: one that fails
// stays old and does not undo the group. All files must be staged and lie
// beside the journal; false unless the group was committed.
bool commitTogether(const std::string& journal, std::initializer_list<StagedFile*> group,
                    std::initializer_list<StagedFile*> afterwards = {});

// Completes the change a journal records, or when a rename fails puts the
// old files back, then removes the journal; nothing happens without one. A
// journal naming anything but plain file names is removed unused. False
// when the journal had to stay: neither way could be completed.
bool finishReplacement(const std::string& journal);

// Renames a file over another; every rename of the base's files goes
// through here, so that tests can fail or stop it (below).
bool renameFile(const std::string& from, const std::string& to);

// For tests, the stop hook: with the environment variable named here set
// to a number n >= 1, the process kills itself with SIGKILL at step n of
// its renames, step 2k - 1 being just before its k-th rename and step 2k
// just after it. The variable is read once, at the start (or, when a test
// sets it later in a forked copy of itself, at the next rename), and
// removed, so the programs started from there never see it. Without it
// (or with anything but such a number) renames are plain and nothing is
// counted.
inline constexpr const char* StopStepVariable = "KUVELO_TEST_STOP_AT_STEP";

// For tests: when set, every rename this module makes asks it first and
// fails with EIO when it returns true. Null restores plain renames.
using RenameFault = bool (*)(const std::string& from, const std::string& to);
void setRenameFault(RenameFault fault);

// Removes the temporaries a program stopped before its commit left beside
// `target`. Only for a caller that holds the lock of the target's files.
void removeStagedLeftovers(const std::string& target);
// The same in directory `dir` (empty or ending with '/') for every target
// name `isTarget` accepts: one pass over the directory.
void removeStagedLeftovers(const std::string& dir, const std::function<bool(std::string_view)>& isTarget);

}  // namespace kvl
