// The fixture of tests that want a directory of their own: each test gets a
// fresh one, `dir_` (ending in '/'), removed after it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/support/temp_install.h"

namespace kvl::test {

class TempDirTest : public ::testing::Test {
 protected:
  explicit TempDirTest(std::string_view prefix) : prefix_(prefix) {}
  void SetUp() override { dir_ = makeTempDir(prefix_); }
  void TearDown() override { removeTree(dir_); }

  std::string dir_;

 private:
  std::string prefix_;
};

}  // namespace kvl::test
