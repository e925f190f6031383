#include "kit/core/environment.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <future>
#include <iostream>
#include <system_error>
#include <thread>

extern char** environ;

namespace kit {

namespace {

// What the interrupt handler writes and the status it ends with; read by the
// handler only, set while a notice is in force.
std::atomic<const std::string*> noticeText{nullptr};
std::atomic<int> noticeStatus{130};
struct sigaction previousInterrupt {};

extern "C" void writeNoticeAndExit(int /*signo*/) {
  if (const std::string* notice = noticeText.load()) {
    const char* data = notice->data();
    std::size_t left = notice->size();
    while (left > 0) {
      const ssize_t written = ::write(2, data, left);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) break;
      data += written;
      left -= static_cast<std::size_t>(written);
    }
  }
  ::_exit(noticeStatus.load());
}

}  // namespace

RealEnvironment::RealEnvironment() = default;

std::istream& RealEnvironment::In() {
  return std::cin;
}
std::ostream& RealEnvironment::Out() {
  return std::cout;
}
std::ostream& RealEnvironment::Err() {
  return std::cerr;
}

std::optional<std::string> RealEnvironment::Getenv(std::string_view name) const {
  const char* value = ::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::vector<std::string> RealEnvironment::Environ() const {
  std::vector<std::string> entries;
  for (char** entry = ::environ; entry != nullptr && *entry != nullptr; ++entry) {
    entries.emplace_back(*entry);
  }
  return entries;
}

bool RealEnvironment::IsTerminal(StdStream stream) const {
  return ::isatty(static_cast<int>(stream)) == 1;
}

std::chrono::system_clock::time_point RealEnvironment::Now() const {
  return std::chrono::system_clock::now();
}

std::future<void> RealEnvironment::RunAside(std::function<void()> work) {
  try {
    // A copy goes to the thread, so the work is still here to run at once
    // when no thread can be had.
    return std::async(std::launch::async, work);
  } catch (const std::system_error&) {
    return Environment::RunAside(std::move(work));
  }
}

void RealEnvironment::Sleep(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

std::string ExitText(const ProcessExit& exit) {
  if (exit.signal == 0) return "exit status " + std::to_string(exit.code);
  // The C library's description, its first letter in lower case unless it
  // starts an abbreviation ("CPU time limit exceeded", "I/O possible").
  const char* description = ::strsignal(exit.signal);
  std::string name = description != nullptr ? description : "signal " + std::to_string(exit.signal);
  if (name.size() > 1 && std::isupper(static_cast<unsigned char>(name[0])) &&
      std::islower(static_cast<unsigned char>(name[1]))) {
    name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
  }
  return "signal: " + name + (exit.coreDumped ? " (core dumped)" : "");
}

Result<ProcessExit> RealEnvironment::RunProcess(const ProcessSpec& launch) {
  std::vector<char*> argv;
  for (const auto& arg : launch.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& entry : launch.env) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  std::cout.flush();
  std::cerr.flush();

  // The client owns the terminal while it runs: Ctrl-C or Ctrl-\ (cancelling a
  // query, say) goes to it, not to us, so we ignore both until it ends and the
  // child starts with their default handling.
  struct sigaction ignore {
  }, oldInt{}, oldQuit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &oldInt);
  ::sigaction(SIGQUIT, &ignore, &oldQuit);
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, launch.path.c_str(), nullptr, &attributes, argv.data(), envp.data());
  ::posix_spawnattr_destroy(&attributes);
  int status = 0;
  int waitError = 0;
  if (rc == 0) {
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) {
        waitError = errno;
        break;
      }
    }
  }
  ::sigaction(SIGINT, &oldInt, nullptr);
  ::sigaction(SIGQUIT, &oldQuit, nullptr);
  if (rc != 0) return Fail(std::string(std::strerror(rc)), Error::Kind::Io);
  if (waitError != 0) return Fail(std::string(std::strerror(waitError)), Error::Kind::Io);
  if (WIFEXITED(status)) return ProcessExit{.code = WEXITSTATUS(status)};
  if (WIFSIGNALED(status)) {
    return ProcessExit{
        .code = -1, .signal = WTERMSIG(status), .coreDumped = WCOREDUMP(status) != 0};
  }
  return ProcessExit{.code = 1};
}

void RealEnvironment::SetInterruptNotice(std::string notice, int status) {
  ClearInterruptNotice();
  std::cout.flush();
  std::cerr.flush();
  // On a terminal the "^C" echo stands where the next line would begin.
  const bool onTerminal = IsTerminal(StdStream::Err);
  interruptNotice_ = std::make_unique<std::string>((onTerminal ? "\n" : "") + notice + "\n");
  noticeStatus.store(status);
  noticeText.store(interruptNotice_.get());
  struct sigaction action {};
  action.sa_handler = writeNoticeAndExit;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, &previousInterrupt);
  interruptHandled_ = true;
}

void RealEnvironment::ClearInterruptNotice() {
  if (!interruptHandled_) return;
  ::sigaction(SIGINT, &previousInterrupt, nullptr);
  noticeText.store(nullptr);
  interruptNotice_.reset();
  interruptHandled_ = false;
}

}  // namespace kit
