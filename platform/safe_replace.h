// Whole-file replacement that never leaves a half-written file behind.
#pragma once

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
  // Renames the staged file over the target; false if nothing was staged.
  bool commit();
  void discard();
  const std::string& target() const { return target_; }

 private:
  std::string target_;
  std::string temp_;
};

// Stage and commit in one step.
bool replaceFile(const std::string& path, std::string_view data);

}  // namespace kvl
