// The hidden read against a real pseudo-terminal: echo is off while reading,
// the mode comes back afterwards, a signal during the read ends the process
// with status 2 after restoring the mode, and Ctrl-Z gives the terminal back
// with echo on until the process continues.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <thread>

#include "kit/core/fake_environment.hpp"
#include "kit/plugin/plugin.hpp"
#include "kit/terminal/line_reader.hpp"
#include "kit/terminal/prompt.hpp"
#include "terminal_test_support.hpp"

namespace kit::terminal {
namespace {

// An environment whose standard input is the slave side of a pseudo-terminal.
class PtyEnvironment : public FakeEnvironment {
 public:
  explicit PtyEnvironment(int fd) : fd_(fd) { terminal[static_cast<int>(StdStream::In)] = true; }
  int InFd() const override { return fd_; }

 private:
  int fd_;
};

// In a forked child.
using ChildPtyEnvironment = PtyEnvironment;

class Pty : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    termios mode{};
    ASSERT_EQ(::tcgetattr(slave_, &mode), 0);
    // Carriage returns reach the reader as they are (it drops them).
    mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
    mode.c_lflag |= ECHO | ICANON | ISIG;
    ASSERT_EQ(::tcsetattr(slave_, TCSANOW, &mode), 0);
  }
  void TearDown() override {
    ::close(master_);
    ::close(slave_);
  }

  bool echoOn() const {
    termios mode{};
    return ::tcgetattr(slave_, &mode) == 0 && (mode.c_lflag & ECHO) != 0;
  }

  // Polls (a real process or thread is on the other side) until the predicate
  // holds; false if it never does within a generous bound.
  static bool eventually(const std::function<bool()>& predicate) {
    for (int i = 0; i < 5000; ++i) {
      if (predicate()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  std::string drainMaster() const {
    std::string text;
    pollfd readable{master_, POLLIN, 0};
    char buffer[256];
    while (::poll(&readable, 1, 0) == 1 && (readable.revents & POLLIN) != 0) {
      const ssize_t count = ::read(master_, buffer, sizeof buffer);
      if (count <= 0) break;
      text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
  }

  // Types `keys` once the reader has switched echo off; records whether it did.
  std::thread typeWhenEchoOff(std::string keys, bool& sawEchoOff) {
    return std::thread([this, keys = std::move(keys), &sawEchoOff] {
      sawEchoOff = eventually([this] { return !echoOn(); });
      [[maybe_unused]] auto written = ::write(master_, keys.data(), keys.size());
    });
  }

  int master_ = -1;
  int slave_ = -1;
};

TEST_F(Pty, HiddenPromptReadsWithoutEchoAndRestoresTheMode) {
  ScopedColors off(false);
  PtyEnvironment env(slave_);
  PromptOptions options;
  options.Required = true;
  options.HideInput = true;
  bool sawEchoOff = false;
  std::thread typist = typeWhenEchoOff("  s3cr\ret \r\n", sawEchoOff);
  std::string password;
  auto status = NewPrompt(env, "Database Password>", options).Resolve(&password);
  typist.join();

  ASSERT_TRUE(status) << status.error().message;
  EXPECT_TRUE(sawEchoOff);
  EXPECT_EQ(password, "  s3cret ");  // as typed, carriage returns dropped, untrimmed
  EXPECT_EQ(env.output.str(), "Database Password>> \n");
  EXPECT_TRUE(echoOn());
  EXPECT_EQ(drainMaster().find("s3cr"), std::string::npos);
}

TEST_F(Pty, EndOfInputBeforeAnyByteIsAnErrorAndRestoresTheMode) {
  PtyEnvironment env(slave_);
  bool sawEchoOff = false;
  std::thread typist = typeWhenEchoOff("\x04", sawEchoOff);  // end-of-file key
  auto line = ReadHiddenLine(env);
  typist.join();
  ASSERT_FALSE(line);
  EXPECT_EQ(line.error().message, "EOF");
  EXPECT_TRUE(echoOn());
}

TEST_F(Pty, NonTerminalInputIsAReadError) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  PtyEnvironment env(pipeEnds[0]);
  EXPECT_FALSE(ReadHiddenLine(env));
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
}

// Waits for the child to end (killing it after a generous bound); its status.
int waitForEnd(pid_t child) {
  int status = 0;
  for (int i = 0; i < 5000; ++i) {
    if (::waitpid(child, &status, WNOHANG) == child) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  return -1;
}

TEST_F(Pty, SignalThatEndsTheProcessRestoresModeAndExitsWithStatus2) {
  for (int signo : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM,
                    SIGXCPU, SIGRTMIN + 1}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::signal(signo, SIG_DFL);  // whatever the test runner ignores
      ChildPtyEnvironment env(slave_);
      auto line = ReadHiddenLine(env);
      // The run ends with the status its start-up code gives the error.
      std::_Exit(line ? 0 : kit::ExitStatus(kit::Fail(line.error())));
    }
    EXPECT_TRUE(eventually([this] { return !echoOn(); })) << "signal " << signo;
    ::kill(child, signo);
    const int status = waitForEnd(child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << signo << " status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 2) << "signal " << signo;
    EXPECT_TRUE(echoOn()) << "signal " << signo;
  }
}

// An interrupt at a hidden prompt ends the prompt with the interruption, as it
// came and with nothing more written: no line break, no retry.
TEST_F(Pty, InterruptedPromptReturnsTheInterruptionAndWritesNothingMore) {
  ScopedColors off(false);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGINT, SIG_DFL);
    ChildPtyEnvironment env(slave_);
    PromptOptions options;
    options.Required = true;
    options.HideInput = true;
    std::string password;
    auto resolved = NewPrompt(env, "Database Password>", options).Resolve(&password);
    const bool quiet = env.output.str() == "Database Password>> ";
    std::_Exit(resolved ? 3 : (quiet ? kit::ExitStatus(kit::Fail(resolved.error())) : 4));
  }
  EXPECT_TRUE(eventually([this] { return !echoOn(); }));
  ::kill(child, SIGINT);
  const int status = waitForEnd(child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_TRUE(echoOn());
}

TEST_F(Pty, FaultRestoresModeAndEndsTheProcessAsItWould) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::prctl(PR_SET_DUMPABLE, 0);  // no core file from the test
    ChildPtyEnvironment env(slave_);
    (void)ReadHiddenLine(env);
    std::_Exit(0);
  }
  EXPECT_TRUE(eventually([this] { return !echoOn(); }));
  ::kill(child, SIGABRT);
  const int status = waitForEnd(child);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  EXPECT_TRUE(echoOn());
}

// Ctrl-Z at the prompt: echo comes back while the process is stopped; after it
// continues, echo is off again and the question is shown once more.
TEST_F(Pty, StopAtHiddenPromptRestoresEchoAndContinueHidesItAgain) {
  ScopedColors off(false);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setpgid(0, 0);  // a job of its own, as a shell would start it: stops are not discarded
    ::signal(SIGTSTP, SIG_DFL);
    ChildPtyEnvironment env(slave_);
    PromptOptions options;
    options.Required = true;
    options.HideInput = true;
    std::string password;
    const bool resolved = bool(NewPrompt(env, "Database Password>", options).Resolve(&password));
    const bool askedTwice = env.output.str() == "Database Password>> Database Password>> \n";
    std::_Exit(resolved && password == "after" ? (askedTwice ? 0 : 4) : 3);
  }
  ASSERT_TRUE(eventually([this] { return !echoOn(); }));
  ::kill(child, SIGTSTP);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
  EXPECT_TRUE(echoOn());

  ::kill(child, SIGCONT);
  EXPECT_TRUE(eventually([this] { return !echoOn(); }));
  ASSERT_EQ(::write(master_, "after\n", 6), 6);
  status = waitForEnd(child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(echoOn());
}

}  // namespace
}  // namespace kit::terminal
