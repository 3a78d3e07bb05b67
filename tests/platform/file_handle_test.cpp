// writeAll against a pipe that takes data in pieces and signals that cut a
// write short or interrupt it, and the file owners' hand-over rules.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "platform/file_handle.h"
#include "platform/file_io.h"

namespace kvl {
namespace {

std::atomic<int> signalsCaught{0};
void countSignal(int) { signalsCaught.fetch_add(1); }

// The scheduler state letter of thread `tid` of this process.
char threadState(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto paren = line.rfind(')');
  return paren == std::string::npos || paren + 2 >= line.size() ? '?' : line[paren + 2];
}

bool isOpenDescriptor(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(WriteAll, GoesOnAfterSignalsAndShortWritesUntilEveryByteIsOut) {
  // No SA_RESTART: a signal makes a blocked write return EINTR, or a short
  // count when part of the data was already taken.
  struct sigaction action{}, saved{};
  action.sa_handler = countSignal;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &saved), 0);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  FdHandle readEnd(fds[0]), writeEnd(fds[1]);

  std::string data(1 << 18, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
  std::atomic<pid_t> writerTid{0};
  std::atomic<bool> done{false};
  bool written = false;
  std::thread writer([&] {
    writerTid = static_cast<pid_t>(::syscall(SYS_gettid));
    written = writeAll(writeEnd.get(), data);
    done = true;
  });
  while (writerTid == 0) std::this_thread::yield();

  // Each round: the writer, blocked on the full pipe after taking part of
  // the data, is interrupted twice: the first signal cuts its write short,
  // the second finds the pipe still full and nothing written (EINTR). Then
  // a little is read, to make room.
  std::string got;
  char buf[4096];
  int sent = 0;
  auto interruptBlockedWriter = [&] {
    while (!done && threadState(writerTid) != 'S') std::this_thread::yield();
    if (done) return;
    const int before = signalsCaught.load();
    ::pthread_kill(writer.native_handle(), SIGUSR1);
    while (signalsCaught.load() == before) std::this_thread::yield();
    ++sent;
  };
  for (;;) {
    interruptBlockedWriter();
    interruptBlockedWriter();
    if (done && writer.joinable()) {
      // A writer that gave up early must not leave the reader waiting.
      writer.join();
      writeEnd.reset();
    }
    const ssize_t n = ::read(readEnd.get(), buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  if (writer.joinable()) writer.join();
  ::sigaction(SIGUSR1, &saved, nullptr);
  EXPECT_TRUE(written);
  EXPECT_GT(sent, 10);
  EXPECT_TRUE(got == data) << "bytes lost, repeated or out of order";
}

TEST(WriteAll, FailsWhenTheReaderIsGone) {
  std::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  FdHandle writeEnd(fds[1]);
  EXPECT_FALSE(writeAll(writeEnd.get(), "abc"));
  EXPECT_TRUE(writeAll(writeEnd.get(), ""));  // nothing to write is no failure
}

TEST(FileHandles, CloseOnceAndOnlyWhatTheyStillOwn) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  {
    FdHandle kept(fds[0]);
    EXPECT_EQ(kept.release(), fds[0]);
    FdHandle closed(fds[1]);
    FdHandle moved(std::move(closed));
    EXPECT_FALSE(closed.valid());
  }
  EXPECT_TRUE(isOpenDescriptor(fds[0])) << "a released descriptor was closed";
  EXPECT_FALSE(isOpenDescriptor(fds[1])) << "the owner did not close its descriptor";
  FdHandle again(fds[0]);
  EXPECT_TRUE(again.close());
  EXPECT_FALSE(again.close()) << "nothing left to close";
  EXPECT_FALSE(isOpenDescriptor(fds[0]));
}

TEST(FileHandles, AdoptClosesTheDescriptorWhenNoStreamCanBeMade) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  FdHandle readEnd(fds[0]);
  // A read stream over the write end of a pipe is refused.
  FileHandle refused = FileHandle::adopt(FdHandle(fds[1]), "rb");
  EXPECT_FALSE(refused);
  EXPECT_FALSE(isOpenDescriptor(fds[1]));

  FileHandle stream = FileHandle::adopt(FdHandle(::dup(readEnd.get())), "rb");
  ASSERT_TRUE(stream);
  const int streamFd = ::fileno(stream.get());
  EXPECT_TRUE(stream.close());
  EXPECT_FALSE(isOpenDescriptor(streamFd));
  EXPECT_FALSE(stream.close());
}

TEST(FileHandles, CloseReportsDataThatNeverReachedTheFile) {
  FileHandle full(std::fopen("/dev/full", "wb"));
  if (!full) GTEST_SKIP() << "no /dev/full";
  // The byte waits in the stream's buffer; only the flush at close fails.
  EXPECT_EQ(std::fputc('x', full.get()), 'x');
  EXPECT_FALSE(full.close());
  EXPECT_FALSE(writeWholeFile("/dev/full", "x"));
}

}  // namespace
}  // namespace kvl
