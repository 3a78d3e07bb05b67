// FileLock between processes: busy while another process holds the lock,
// free once it is gone, and usable in a directory that cannot be written.
#include <sys/stat.h>

#include <gtest/gtest-spi.h>

#include "tests/hostile/hostile_support.h"
#include "tests/hostile/lock_holder.h"

namespace kvl::test {
namespace {

TEST(FileLockTest, ALockHeldByAnotherProcessIsBusyAndFreedWithIt) {
  const std::string dir = makeTempDir("kvl-lock");
  const std::string path = dir + "B.LCK";
  {
    LockHolder other(path);
    ASSERT_TRUE(other.held());
    FileLock lock;
    EXPECT_FALSE(lock.tryAcquire(path));
    EXPECT_TRUE(lock.busy());
    other.letGo();
    EXPECT_TRUE(lock.tryAcquire(path));
    EXPECT_TRUE(lock.held());
  }
  // In a directory nobody may write, an existing lock file still locks, and
  // a missing one is not taken for a lock held elsewhere.
  giveToNobody(dir);
  ::chmod(path.c_str(), 0444);
  ::chmod(dir.c_str(), 0555);
  ChildOptions nobody;
  nobody.unprivileged = true;
  EXPECT_EQ(forkChild(
                [&] {
                  FileLock lock;
                  if (!lock.tryAcquire(path)) return 1;
                  FileLock missing;
                  if (missing.tryAcquire(dir + "X.LCK") || missing.busy()) return 2;
                  return 0;
                },
                nobody),
            0);
  ::chmod(dir.c_str(), 0755);
  removeTree(dir);
}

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
