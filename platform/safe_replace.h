// Whole-file replacement that never leaves a half-written file behind.
#pragma once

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
  bool staged() const { return !temp_.empty(); }
  bool committed() const { return committed_; }
  // Renames the staged file over the target; false if nothing was staged.
  bool commit();
  void discard();
  const std::string& target() const { return target_; }
  const std::string& temporary() const { return temp_; }

 private:
  std::string target_;
  std::string temp_;
  bool committed_ = false;
};

// Stage and commit in one step.
bool replaceFile(const std::string& path, std::string_view data);

// Commits staged files that must change together. A journal in their
// directory names every staged file and its target while the renames run,
// so a program stopped between them leaves the journal, and
// finishReplacement() completes the change on the next start. All files
// must be staged; false if any rename failed.
bool commitTogether(const std::string& journal, std::initializer_list<StagedFile*> files);

// Completes a change a journal records, then removes the journal; nothing
// happens without one. A journal naming anything but plain file names is
// removed unused.
void finishReplacement(const std::string& journal);

// Removes the temporaries a program stopped before its commit left beside
// `target`. Only for a caller that holds the lock of the target's files.
void removeStagedLeftovers(const std::string& target);

}  // namespace kvl
