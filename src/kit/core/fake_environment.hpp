// Test double of Environment: string streams, a variable map, a virtual clock
// that sleeping advances, recorded process starts, file writes recorded and
// then made for real, and a simulated interrupt.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <utility>

#include "kit/core/environment.hpp"

namespace kit {

// Thrown by FakeEnvironment::interrupt(), which stands for a signal whose
// handler ends the process at once (the only way a run ends without
// returning to the start-up code).
struct ExitCalled {
  int status;
};

class FakeEnvironment : public Environment {
 public:
  std::istringstream input;
  std::ostringstream output;
  std::ostringstream errors;
  std::map<std::string, std::string, std::less<>> variables;
  bool terminal[3] = {false, false, false};
  std::chrono::system_clock::time_point clock{};
  std::vector<std::chrono::milliseconds> sleeps;
  std::vector<ProcessSpec> processes;
  int processStatus = 0;
  int processSignal = 0;  // the started program is killed by it when not 0
  struct FileWrite {
    std::string path;
    WriteOptions options;
  };
  std::vector<FileWrite> fileWrites;
  // Called after every sleep (the clock already advanced): lets a test act
  // while a wait is under way, for example interrupt().
  std::function<void()> onSleep;
  // The interrupt notice in force: its line and status.
  std::optional<std::pair<std::string, int>> interruptNotice;

  std::istream& In() override { return input; }
  std::ostream& Out() override { return output; }
  std::ostream& Err() override { return errors; }
  std::optional<std::string> Getenv(std::string_view name) const override {
    auto it = variables.find(name);
    if (it == variables.end()) return std::nullopt;
    return it->second;
  }
  std::vector<std::string> Environ() const override {
    std::vector<std::string> entries;
    for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
    return entries;
  }
  bool IsTerminal(StdStream stream) const override { return terminal[static_cast<int>(stream)]; }
  std::chrono::system_clock::time_point Now() const override { return clock; }
  void Sleep(std::chrono::milliseconds duration) override {
    sleeps.push_back(duration);
    clock += duration;
    if (onSleep) onSleep();
  }
  Result<ProcessExit> RunProcess(const ProcessSpec& launch) override {
    processes.push_back(launch);
    if (processSignal != 0) return ProcessExit{.code = -1, .signal = processSignal};
    return ProcessExit{.code = processStatus};
  }
  Status WriteFile(const std::string& path, std::string_view bytes,
                   const WriteOptions& options) override {
    fileWrites.push_back({path, options});
    return Environment::WriteFile(path, bytes, options);
  }
  void SetInterruptNotice(std::string notice, int status) override {
    interruptNotice.emplace(std::move(notice), status);
  }
  void ClearInterruptNotice() override { interruptNotice.reset(); }
  // An interrupt (Ctrl-C): with a notice in force, its line on the errors and
  // an exit with its status; otherwise the exit status of SIGINT.
  [[noreturn]] void interrupt() {
    if (!interruptNotice) throw ExitCalled{130};
    errors << interruptNotice->first << '\n';
    throw ExitCalled{interruptNotice->second};
  }
};

}  // namespace kit
