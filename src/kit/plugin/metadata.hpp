// What a plug-in reports to the host tool on a metadata request: its name,
// versions, namespaces and commands with their flags. In JSON every member is
// named like its field and written in field order; an empty list is null.
#pragma once

#include <string>
#include <vector>

#include "kit/core/json_writer.hpp"

namespace kit {

struct VersionType {
  int Major = 0;
  int Minor = 0;
  int Build = 0;

  // "Major.Minor.Build", e.g. "0.5.10".
  std::string String() const;
  friend bool operator==(const VersionType&, const VersionType&) = default;
};

// The kit's own version, stamped into every metadata answer.
inline constexpr VersionType kKitVersion{0, 2, 0};

struct Namespace {
  std::string ParentName{};
  std::string Name{};
  std::vector<std::string> Aliases{};
  std::string Description{};

  std::vector<std::string> NameAndAliases() const;
};

struct Flag {
  std::string Name{};
  std::string Description{};
  bool HasValue = false;
  bool Hidden = false;
};

struct Command {
  std::string Namespace{};
  std::string Name{};
  std::string Alias{};
  std::vector<std::string> Aliases{};
  std::string Description{};
  std::string Usage{};
  std::vector<Flag> Flags{};
  bool Hidden = false;

  // The name, then the aliases; the name and Alias when Aliases is empty.
  std::vector<std::string> NameAndAliases() const;
};

struct PluginMetadata {
  std::string Name{};
  std::vector<std::string> Aliases{};
  VersionType Version{};
  VersionType MinCliVersion{};
  std::vector<Namespace> Namespaces{};
  std::vector<Command> Commands{};
  VersionType SDKVersion{};

  std::vector<std::string> NameAndAliases() const;
};

json::Value ToJSON(const VersionType& version);
json::Value ToJSON(const Namespace& ns);
json::Value ToJSON(const Flag& flag);
json::Value ToJSON(const Command& command);
json::Value ToJSON(const PluginMetadata& metadata);

}  // namespace kit
