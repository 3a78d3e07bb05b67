// The forked children of the hostile tests report their failed checks.
#include <gtest/gtest-spi.h>

#include "tests/hostile/hostile_support.h"

namespace kvl::test {
namespace {

// A check failing in a forked child fails the test in the parent, with the
// child's message, even when the child's exit status says nothing.
TEST(ForkChildTest, AChildsFailedCheckReachesTheParent) {
  EXPECT_NONFATAL_FAILURE(
      {
        const int status = forkChild(
            [] {
              EXPECT_EQ(std::string("lapsi"), "vanhempi") << "seen in the child";
              return 0;
            },
            {});
        EXPECT_EQ(status, ChildChecks::ChildCheckFailed);
      },
      "seen in the child");
  EXPECT_EQ(forkChild([] { return 7; }, {}), 7);
}

}  // namespace
}  // namespace kvl::test
