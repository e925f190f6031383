/*
 * Splits a flag's comma-joined name into its trimmed names, matches a candidate against them, and
 * builds boolean, string and integer flags from a name, a usage text and a default.
 */
#include "kit/cli/flag.hpp"

#include <utility>

#include "kit/core/text.hpp"

namespace kit::cli {

std::vector<std::string> Flag::Names() const {
  std::vector<std::string> names;
  std::string_view rest = name;
  while (true) {
    const auto comma = rest.find(',');
    // Spaces and tabs around each piece are dropped, so "json, j" gives {"json", "j"}. An empty
    // name still yields one empty entry, because find returns npos at once.
    names.emplace_back(Trim(rest.substr(0, comma), " \t"));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return names;
}

bool Flag::HasName(std::string_view candidate) const {
  // The list is rebuilt on every call, and a name must match one entry exactly.
  for (const auto& n : Names()) {
    if (n == candidate) return true;
  }
  return false;
}

Flag BoolFlag(std::string name, std::string usage) {
  Flag flag;
  flag.name = std::move(name);
  flag.usage = std::move(usage);
  flag.kind = FlagKind::Bool;
  return flag;
}

Flag StringFlag(std::string name, std::string usage, std::string defaultValue, std::string envVar) {
  Flag flag;
  flag.name = std::move(name);
  flag.usage = std::move(usage);
  flag.kind = FlagKind::String;
  flag.stringDefault = std::move(defaultValue);
  flag.envVar = std::move(envVar);
  return flag;
}

Flag IntFlag(std::string name, std::string usage, std::int64_t defaultValue) {
  Flag flag;
  flag.name = std::move(name);
  flag.usage = std::move(usage);
  flag.kind = FlagKind::Int;
  flag.intDefault = defaultValue;
  return flag;
}

}  // namespace kit::cli
