#include "kit/cli/flag.hpp"

#include <utility>

namespace kit::cli {

namespace {

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<std::string> Flag::Names() const {
  std::vector<std::string> names;
  std::string_view rest = name;
  while (true) {
    const auto comma = rest.find(',');
    names.emplace_back(trim(rest.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return names;
}

bool Flag::HasName(std::string_view candidate) const {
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
