// The contract every command of the "qst" namespace implements, and its row of
// the command table.
//
// Per run, the plug-in calls Setup and then Run, once each, on a freshly made
// command object. Run returns its error instead of printing it; the plug-in
// then prints "FAILED" and the message (plus the command's help when the
// message begins with "Incorrect usage.") and the process ends with status 1.
//
// A command that has already written its own failure output (a bare service
// message, its own "FAILED" banner) returns AlreadyReported(): the plug-in
// prints nothing more and the process still ends with status 1.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/cli/flag.hpp"
#include "kit/cli/invocation.hpp"
#include "kit/core/result.hpp"

namespace kit {
class PluginContext;
}
namespace kit::terminal {
class UI;
}

namespace qst {

// A command's row of the command table.
struct Metadata {
  std::string Namespace = "qst";
  std::string Name{};
  std::string ShortName{};
  std::string Description{};
  std::string Usage{};
  std::vector<kit::cli::Flag> Flags{};
  bool Hidden = false;
};

class Command {
 public:
  virtual ~Command() = default;
  // The command's row, with freshly built flag definitions on every call.
  virtual qst::Metadata Metadata() const = 0;
  // Keeps the terminal and the host context; may create service clients.
  virtual void Setup(kit::terminal::UI& ui, kit::PluginContext& context) = 0;
  virtual kit::Status Run(const kit::cli::Invocation& invocation) = 0;
};

// Keeps what Setup hands over. Commands that need service clients override
// Setup, call CommandBase::Setup first and create their clients after it.
class CommandBase : public Command {
 public:
  void Setup(kit::terminal::UI& ui, kit::PluginContext& context) override {
    ui_ = &ui;
    plugin_ = &context;
  }

 protected:
  kit::PluginContext* plugin_ = nullptr;
  kit::terminal::UI* ui_ = nullptr;
};

// Values of the command table that are only known at start-up.
struct CommandDefaults {
  // Default of --certroot: the configuration directory's plugins/qst/qstcerts.
  std::string certRoot{};
};

// Makes one fresh, empty command object.
using CommandFactory = std::unique_ptr<Command> (*)(const CommandDefaults&);

// The error of a command that has already reported its failure itself.
inline constexpr int kAlreadyReportedStatus = -1;
inline tl::unexpected<kit::Error> AlreadyReported() {
  return kit::Fail("", kit::Error::Kind::Generic, kAlreadyReportedStatus);
}
inline bool IsAlreadyReported(const kit::Error& error) {
  return error.status == kAlreadyReportedStatus && error.message.empty();
}

}  // namespace qst
