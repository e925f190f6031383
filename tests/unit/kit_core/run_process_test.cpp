#include <gtest/gtest.h>

#include "kit/core/environment.hpp"

namespace {

kit::ProcessSpec shell(const std::string& script) {
  return {"/bin/sh", {"sh", "-c", script}, {"PATH=/usr/bin:/bin"}};
}

TEST(RealEnvironmentRunProcess, InterruptAtTheTerminalGoesToTheClientNotToUs) {
  kit::RealEnvironment env;
  // The client signals its parent (us) and carries on: we must survive and report its status.
  auto survived = env.runProcess(shell("kill -INT $PPID; kill -QUIT $PPID; exit 7"));
  ASSERT_TRUE(survived) << survived.error().message;
  EXPECT_EQ(*survived, 7);
  // The client itself keeps the default reaction to an interrupt.
  auto interrupted = env.runProcess(shell("kill -INT $$; exit 0"));
  ASSERT_TRUE(interrupted) << interrupted.error().message;
  EXPECT_EQ(*interrupted, 128 + SIGINT);
}

TEST(RealEnvironmentRunProcess, ReportsAProgramThatCannotStart) {
  kit::RealEnvironment env;
  auto missing = env.runProcess({"/nonexistent/client", {"client"}, {}});
  EXPECT_FALSE(missing);
}

}  // namespace
