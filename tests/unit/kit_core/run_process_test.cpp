/*
 * Runs real shell children through RealEnvironment::RunProcess, which reports the finished
 * program's exit code and signal, or an error when the program cannot start. It then checks
 * ExitText's wording for each way a program can end. shell runs /bin/sh -c with PATH as its only
 * environment variable.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "kit/core/environment.hpp"

namespace {

kit::ProcessSpec shell(const std::string& script) {
  return {"/bin/sh", {"sh", "-c", script}, {"PATH=/usr/bin:/bin"}};
}

TEST(RealEnvironmentRunProcess, InterruptAtTheTerminalGoesToTheClientNotToUs) {
  kit::RealEnvironment env;
  // The client signals its parent (us) and carries on: we must survive and report its status.
  auto survived = env.RunProcess(shell("kill -INT $PPID; kill -QUIT $PPID; exit 7"));
  ASSERT_TRUE(survived) << survived.error().message;
  EXPECT_EQ(survived->code, 7);
  EXPECT_EQ(survived->signal, 0);
  // The client itself keeps the default reaction to an interrupt.
  auto interrupted = env.RunProcess(shell("kill -INT $$; exit 0"));
  ASSERT_TRUE(interrupted) << interrupted.error().message;
  EXPECT_EQ(interrupted->signal, SIGINT);
}

TEST(RealEnvironmentRunProcess, NamesTheSignalThatEndedTheProgram) {
  kit::RealEnvironment env;
  struct Case {
    std::string script, text;
  };
  const std::vector<Case> cases = {
      {"exit 143", "exit status 143"},
      {"kill -TERM $$", "signal: terminated"},
      {"kill -KILL $$", "signal: killed"},
      {"kill -INT $$", "signal: interrupt"},
      {"kill -HUP $$", "signal: hangup"},
      {"kill -PIPE $$", "signal: broken pipe"},
      {"kill -USR1 $$", "signal: user defined signal 1"},
      {"kill -XCPU $$", "signal: CPU time limit exceeded"},
  };
  for (const auto& c : cases) {
    auto ended = env.RunProcess(shell(c.script));
    ASSERT_TRUE(ended) << ended.error().message;
    EXPECT_FALSE(ended->Succeeded()) << c.script;
    EXPECT_EQ(kit::ExitText(*ended), c.text) << c.script;
  }
  // A core dump appends " (core dumped)" after the signal's name.
  EXPECT_EQ(kit::ExitText({.code = -1, .signal = SIGSEGV, .coreDumped = true}),
            "signal: segmentation fault (core dumped)");
}

TEST(RealEnvironmentRunProcess, ReportsAProgramThatCannotStart) {
  kit::RealEnvironment env;
  auto missing = env.RunProcess({"/nonexistent/client", {"client"}, {}});
  EXPECT_FALSE(missing);
}

}  // namespace
