// One parsed command line: the flag values of the selected command and its
// positional arguments, and the parser that produces it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/cli/flag.hpp"
#include "kit/core/environment.hpp"
#include "kit/core/result.hpp"

namespace kit::cli {

class Invocation {
 public:
  Invocation() = default;
  // Every flag at its default (environment variables are not consulted).
  Invocation(std::string commandName, const std::vector<Flag>& flags);

  const std::string& CommandName() const { return commandName_; }

  // Positional arguments in the order they were written.
  const std::vector<std::string>& Args() const { return args_; }
  std::size_t NArg() const { return args_.size(); }
  // The positional argument at `index`, "" beyond the last one.
  std::string Arg(std::size_t index) const;

  // Flag values by any of the flag's names; a name the command does not
  // define gives false, "" or 0.
  bool Bool(std::string_view name) const;
  std::string String(std::string_view name) const;
  std::int64_t Int(std::string_view name) const;
  // Whether the flag was written on the command line.
  bool IsSet(std::string_view name) const;

  // Whether -h/--help was given.
  bool HelpRequested() const { return help_; }

 private:
  struct Slot {
    Flag flag;
    bool set = false;
    bool boolValue = false;
    std::string stringValue;
    std::int64_t intValue = 0;
  };
  const Slot* find(std::string_view name) const;
  Slot* find(std::string_view name);

  std::string commandName_;
  std::vector<Slot> slots_;
  std::vector<std::string> args_;
  bool help_ = false;

  friend Result<Invocation> Parse(std::string commandName, const std::vector<Flag>& flags,
                                  const std::vector<std::string>& args, const Environment& env);
};

// Parses the arguments that follow a command name against the command's flags
// (plus the implicit "help, h"). Flags take one or two dashes and may stand
// anywhere among the positional arguments; string and integer flags take their
// value from the next argument or after "="; a boolean flag takes a value only
// after "=". "--" ends flag recognition: it is kept as a positional argument
// when one was written before it, dropped otherwise. A flag with an
// environment variable takes the variable's value as its default when the
// variable is defined. The error message is the parse error alone
// ("flag provided but not defined: -x", ...).
Result<Invocation> Parse(std::string commandName, const std::vector<Flag>& flags,
                         const std::vector<std::string>& args, const Environment& env);

}  // namespace kit::cli
