// The command-line application: a named list of commands, each with a name, a
// short name, a usage text, a description, flags and an action, plus the
// built-in "help" command (short name "h").
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "kit/cli/flag.hpp"
#include "kit/cli/invocation.hpp"
#include "kit/core/environment.hpp"
#include "kit/core/result.hpp"

namespace kit::cli {

// Exit statuses of App::Run.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUnknownCommand = 3;

struct Command {
  std::string name;
  std::string shortName;
  std::string usage;
  std::string description;
  std::vector<Flag> flags;
  // Reports its own errors: an error it returns only makes the run fail
  // (exit status 1); the application prints nothing for it.
  std::function<Status(const Invocation&)> action;

  bool HasName(std::string_view candidate) const {
    return candidate == name || (!shortName.empty() && candidate == shortName);
  }
};

class App {
 public:
  explicit App(std::string name) : name(std::move(name)) {}

  std::string name;
  std::string usage = "A new cli application";
  std::string version = "0.0.0";
  std::vector<Command> commands;
  // The long name of a boolean flag that asks a command for a document on
  // standard output and nothing else there ("" for none): when it is given,
  // a rejected command line is reported on standard error.
  std::string documentFlag;

  // Runs the application over `args`, whose first element stands for the
  // program name. Output goes to env.Out(); "No help topic" and the
  // suggestions of close command names ("Did you mean: <name>?") go to
  // env.Err(). Returns the exit status: 0 after a successful action or any
  // help, 1 after a failed action or a rejected command line, 3 for an
  // unknown command.
  int Run(Environment& env, const std::vector<std::string>& args) const;

  // The command (or the built-in help command) with this name or short name.
  const Command* Find(std::string_view name) const;

  // Writes the help of the command named `name` (by name or short name); an
  // unknown name writes "No help topic for '<name>'" to `err` and gives 3.
  // `programName` ("" for the application's name) appears in the help
  // command's own usage.
  int ShowCommandHelp(std::ostream& out, std::ostream& err, std::string_view name,
                      std::string_view programName = "") const;

  // The general help: name, usage, version, the commands with their names,
  // short names and usage texts, and the global options.
  std::string AppHelp(std::string_view programName) const;

 private:
  Command helpCommand(std::string_view programName) const;
};

// The names and short names of `commands` close to a mistyped `word`, best
// first (one per command): within an edit distance of 2, or beginning with a
// `word` of at least 3 characters.
std::vector<std::string> Suggestions(const std::vector<Command>& commands, std::string_view word);

// The help of one command:
// "NAME:\n   <name> - <description>\n\nUSAGE:\n   <usage>\n" then, when the
// command has visible flags, "\nOPTIONS:\n" and one aligned line per flag,
// then "\n".
std::string CommandHelp(const Command& command);

// The two cells of a flag's help line: its names ("--user value, -u value")
// and its usage text with the default and environment-variable hints.
struct FlagHelp {
  std::string names;
  std::string usage;
};
FlagHelp DescribeFlag(const Flag& flag);

// Lines of "<cell>\t<text>" with every cell padded to the widest cell plus two
// spaces (cells counted in characters).
std::string AlignColumns(const std::vector<std::pair<std::string, std::string>>& rows);

}  // namespace kit::cli
