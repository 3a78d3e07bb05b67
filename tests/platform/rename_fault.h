// A rename that fails on purpose, through the fault seam of safe_replace.
#pragma once

#include <string>

#include "platform/safe_replace.h"

namespace kvl::test {

// While it lives, every rename onto a file whose name ends with `suffix`
// fails, after the first `spared` of them have gone through; with
// `failures` >= 0 only that many fail, and the later ones go through.
class RenameFaultOn {
 public:
  explicit RenameFaultOn(std::string suffix, int spared = 0, int failures = -1) {
    suffix_() = std::move(suffix);
    spared_() = spared;
    failures_() = failures;
    failed_() = 0;
    setRenameFault(&hit);
  }
  ~RenameFaultOn() { setRenameFault(nullptr); }
  RenameFaultOn(const RenameFaultOn&) = delete;
  RenameFaultOn& operator=(const RenameFaultOn&) = delete;
  // How many renames were made to fail.
  int failed() const { return failed_(); }

 private:
  static std::string& suffix_() {
    static std::string s;
    return s;
  }
  static int& spared_() {
    static int n = 0;
    return n;
  }
  static int& failed_() {
    static int n = 0;
    return n;
  }
  static int& failures_() {
    static int n = -1;
    return n;
  }
  static bool hit(const std::string&, const std::string& to) {
    if (!to.ends_with(suffix_())) return false;
    if (spared_() > 0) {
      --spared_();
      return false;
    }
    if (failures_() >= 0 && failed_() >= failures_()) return false;
    ++failed_();
    return true;
  }
};

}  // namespace kvl::test
