// Flag definitions of the command-line parser: boolean, string and integer
// flags with a long and an optional one-letter name, a usage text, an optional
// environment variable that supplies the default, and a default value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kit::cli {

enum class FlagKind { Bool, String, Int };

struct Flag {
  // Every name of the flag joined by ", ", long name first: "json, j".
  std::string name;
  std::string usage;
  // When set and defined in the environment (even as ""), its value replaces
  // the default.
  std::string envVar;
  bool hidden = false;
  FlagKind kind = FlagKind::Bool;
  std::string stringDefault;
  std::int64_t intDefault = 0;

  // The names of `name`, each trimmed, in order.
  std::vector<std::string> Names() const;
  bool HasName(std::string_view candidate) const;
  bool TakesValue() const { return kind != FlagKind::Bool; }
};

Flag BoolFlag(std::string name, std::string usage);
Flag StringFlag(std::string name, std::string usage, std::string defaultValue = "",
                std::string envVar = "");
Flag IntFlag(std::string name, std::string usage, std::int64_t defaultValue = 0);

}  // namespace kit::cli
