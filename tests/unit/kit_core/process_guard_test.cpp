#include "kit/core/process_guard.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In a child with standard input and standard error closed: afterwards all three
// are open, the next file opened lands above them, and the process is not dumpable.
TEST(GuardProcess, ReopensClosedStandardDescriptorsAndForbidsDumps) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(0);
    ::close(2);
    kit::GuardProcess();
    int failures = 0;
    for (int fd = 0; fd <= 2; ++fd) failures += ::fcntl(fd, F_GETFD) == -1 ? 1 : 0;
    if (::fcntl(0, F_GETFL) != -1 && (::fcntl(0, F_GETFL) & O_ACCMODE) != O_RDONLY) ++failures;
    if (::fcntl(2, F_GETFL) != -1 && (::fcntl(2, F_GETFL) & O_ACCMODE) != O_WRONLY) ++failures;
    const int next = ::open("/dev/null", O_RDONLY);
    if (next <= 2) failures += 10;
    if (::prctl(PR_GET_DUMPABLE) != 0) failures += 20;
    std::_Exit(failures);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
