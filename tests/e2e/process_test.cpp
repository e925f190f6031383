// The child-process helper the end-to-end cases rely on.
#include <gtest/gtest.h>

#include "e2e/process.hpp"

namespace {

// One MiB of input is far larger than a pipe buffer, so cat can only finish if the helper reads
// its output while still writing input. The second cat reads /dev/null and adds nothing to
// standard error.
TEST(Process, FeedsInputAndCapturesLargeOutputsWithoutStalling) {
  e2e::ProcessOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", "cat; cat >&2 </dev/null; echo done >&2; exit 7"};
  options.input = std::string(1 << 20, 'x');
  const auto result = e2e::RunProcess(options);
  EXPECT_EQ(result.out, options.input);
  EXPECT_EQ(result.err, "done\n");
  EXPECT_EQ(result.status, 7);
  EXPECT_FALSE(result.timedOut);
}

TEST(Process, EnvironmentAndWorkingDirectoryAreTheGivenOnes) {
  e2e::ProcessOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", "pwd; env | sort"};
  options.env = {{"ONLY", "this"}};
  options.workingDirectory = "/";
  const auto result = e2e::RunProcess(options);
  EXPECT_TRUE(result.out.starts_with("/\n")) << result.out;
  EXPECT_NE(result.out.find("ONLY=this\n"), std::string::npos) << result.out;
  // HOME being absent shows that the test's own environment is not inherited.
  EXPECT_EQ(result.out.find("HOME="), std::string::npos) << result.out;
}

TEST(Process, MissingProgramAndTimeout) {
  e2e::ProcessOptions missing;
  missing.program = "/nonexistent/program";
  // posix_spawn itself fails for this path, so no child runs and the status is 127.
  EXPECT_EQ(e2e::RunProcess(missing).status, 127);

  e2e::ProcessOptions slow;
  slow.program = "/bin/sleep";
  slow.args = {"30"};
  slow.timeout = std::chrono::milliseconds(200);
  const auto result = e2e::RunProcess(slow);
  EXPECT_TRUE(result.timedOut);
  // 137 is 128 plus SIGKILL, the signal sent at the deadline.
  EXPECT_EQ(result.status, 128 + 9);
}

}  // namespace
