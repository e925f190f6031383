// A command of the "qst" namespace: its row of the command table (the metadata
// from which the host's metadata, the parser, the help and the manual page are
// made) and the function that runs it.
//
// The run function returns its error instead of printing it; the plug-in then
// prints "FAILED" and the message (plus the command's help when the message
// begins with "Incorrect usage.") and the process ends with status 1.
//
// A command that has already written its own failure output (a bare service
// message, its own "FAILED" banner) returns AlreadyReported(): the plug-in
// prints nothing more and the process still ends with status 1.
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

// The error of a command that has already reported its failure itself.
inline constexpr int kAlreadyReportedStatus = -1;
inline tl::unexpected<kit::Error> AlreadyReported() {
  return kit::Fail("", kit::Error::Kind::Generic, kAlreadyReportedStatus);
}
inline bool IsAlreadyReported(const kit::Error& error) {
  return error.status == kAlreadyReportedStatus && error.message.empty();
}

}  // namespace qst
