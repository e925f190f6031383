// Every external effect of the process goes through one Environment: standard
// streams, environment variables, terminal detection, the clock, sleeping,
// starting programs, writing files and HTTP transports. main() builds the real
// one; tests build a FakeEnvironment so nothing sleeps or prints for real.
// Nothing here ends the process except the interrupt notice's signal handler:
// failures travel back to the start-up code as error values.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/core/file_writer.hpp"
#include "kit/core/result.hpp"

namespace kit::rest {
class Transport;
struct TransportOptions;
}  // namespace kit::rest

namespace kit {

// A program to start: the resolved path, the full argument vector (argv[0]
// included) and the complete environment as NAME=value entries.
struct ProcessSpec {
  std::string path;
  std::vector<std::string> argv;
  std::vector<std::string> env;
};

// How a started program ended: its exit status, or the signal that killed it.
struct ProcessExit {
  int code = 0;
  int signal = 0;  // 0 when the program exited
  bool coreDumped = false;
  bool Succeeded() const { return signal == 0 && code == 0; }
};

// The platform's text for how a program ended: "exit status 3", or the
// signal's name, "signal: terminated", "signal: killed", "signal: interrupt",
// "signal: segmentation fault (core dumped)".
std::string ExitText(const ProcessExit& exit);

using TransportFactory =
    std::function<std::unique_ptr<rest::Transport>(const rest::TransportOptions&)>;

enum class StdStream { In = 0, Out = 1, Err = 2 };

class Environment {
 public:
  virtual ~Environment() = default;

  virtual std::istream& In() = 0;
  virtual std::ostream& Out() = 0;
  virtual std::ostream& Err() = 0;
  // File descriptor of standard input, for terminal mode changes.
  virtual int InFd() const { return 0; }

  // nullopt when the variable is not defined (defined-but-empty gives "").
  virtual std::optional<std::string> Getenv(std::string_view name) const = 0;
  // Value of the variable, "" when undefined.
  std::string Variable(std::string_view name) const { return Getenv(name).value_or(""); }
  // The whole environment as NAME=value entries, in the process's order.
  virtual std::vector<std::string> Environ() const = 0;

  virtual bool IsTerminal(StdStream stream) const = 0;

  virtual std::chrono::system_clock::time_point Now() const = 0;
  virtual void Sleep(std::chrono::milliseconds duration) = 0;

  // Starts a program with inherited standard streams and waits for it;
  // returns how it ended.
  virtual Result<ProcessExit> RunProcess(const ProcessSpec& launch) = 0;

  // Writes a file as `options` say (see WriteFile); every file the kit and
  // the plug-in write goes through here.
  virtual Status WriteFile(const std::string& path, std::string_view bytes,
                           const WriteOptions& options) {
    return kit::WriteFile(path, bytes, options);
  }

  // Runs `work` beside the caller, which goes on at once; the future is ready
  // when the work has ended. Here it runs at once, on the caller's thread,
  // which is what fakes want: the real environment gives it its own thread.
  virtual std::future<void> RunAside(std::function<void()> work) {
    std::promise<void> done;
    work();
    done.set_value();
    return done.get_future();
  }

  // While a notice is set, an interrupt (Ctrl-C) writes it as one line to
  // standard error and ends the process at once with `status`, nothing else
  // running; clearing it restores the previous handling. Whatever was written
  // before the notice was set must already be flushed.
  virtual void SetInterruptNotice(std::string notice, int status) = 0;
  virtual void ClearInterruptNotice() = 0;

  // Creates HTTP transports; set by main() (libcurl) or by tests (fakes).
  TransportFactory transports;
};

// The process's own streams, variables, clock and processes.
class RealEnvironment : public Environment {
 public:
  RealEnvironment();
  std::istream& In() override;
  std::ostream& Out() override;
  std::ostream& Err() override;
  std::optional<std::string> Getenv(std::string_view name) const override;
  std::vector<std::string> Environ() const override;
  bool IsTerminal(StdStream stream) const override;
  std::chrono::system_clock::time_point Now() const override;
  void Sleep(std::chrono::milliseconds duration) override;
  Result<ProcessExit> RunProcess(const ProcessSpec& launch) override;
  std::future<void> RunAside(std::function<void()> work) override;
  void SetInterruptNotice(std::string notice, int status) override;
  void ClearInterruptNotice() override;

 private:
  // The notice the interrupt handler writes; kept alive while it is set.
  std::unique_ptr<std::string> interruptNotice_;
  bool interruptHandled_ = false;
};

// Sets an interrupt notice for as long as it lives.
class InterruptNotice {
 public:
  InterruptNotice(Environment& env, std::string notice, int status) : env_(env) {
    env_.SetInterruptNotice(std::move(notice), status);
  }
  ~InterruptNotice() { env_.ClearInterruptNotice(); }
  InterruptNotice(const InterruptNotice&) = delete;
  InterruptNotice& operator=(const InterruptNotice&) = delete;

 private:
  Environment& env_;
};

}  // namespace kit
