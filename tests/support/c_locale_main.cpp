// The main of the test programs that check console bytes in-process: they
// expect what a C locale writes, whatever the shell that runs them (make
// test sets LC_ALL=C; a developer's UTF-8 shell would not). Set before any
// test, as the program reads its locale once.
#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::setenv("LC_ALL", "C", 1);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
