// The contract every command of the "qst" namespace implements, and its row of
// the command table.
//
// Per run, the plug-in calls Setup and then Run, once each, on a freshly made
// command object. Run returns its error instead of printing it, saying how it
// is shown (kit::Error::Shown: "FAILED" and the message by default, the
// "printed" style of a failed service call, ...); the plug-in prints it and
// the run ends with the status its kind gives.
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

}  // namespace qst
