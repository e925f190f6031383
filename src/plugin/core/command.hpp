// A command of the "qst" namespace: its row of the command table (the metadata
// from which the host's metadata, the parser, the help and the manual page are
// made) and the function that runs it.
//
// The run function returns its error instead of printing it, saying how it is
// shown (kit::Error::Shown: "FAILED" and the message by default, the
// "printed" style of a failed service call, ...); the plug-in prints it and
// the run ends with the status its kind gives.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kit/cli/flag.hpp"
#include "kit/cli/invocation.hpp"
#include "kit/core/result.hpp"

namespace qst {

class CommandContext;

// What the command table says of a command.
struct Metadata {
  std::string Namespace = "qst";
  std::string Name{};
  std::string ShortName{};
  std::string Description{};
  std::string Usage{};
  std::vector<kit::cli::Flag> Flags{};
  bool Hidden = false;
};

// Runs a command over its parsed command line.
using RunFunction =
    std::function<kit::Status(CommandContext& context, const kit::cli::Invocation& invocation)>;

// One row of the command table.
struct Command {
  qst::Metadata metadata;
  RunFunction run{};
};

// Values of the command table that are only known at start-up.
struct CommandDefaults {
  // Default of --certroot: the configuration directory's plugins/qst/qstcerts.
  std::string certRoot{};
};

}  // namespace qst
