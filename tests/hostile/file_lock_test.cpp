// FileLock between processes: busy while another process holds the lock,
// free once it is gone, and usable in a directory that cannot be written.
#include <sys/stat.h>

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

}  // namespace
}  // namespace kvl::test
