/*
 * Turns plug-in metadata into the JSON values the host tool reads, and lists the callable names of
 * a namespace, command or plug-in. Each ToJSON builds an object from an initializer list whose
 * order fixes the member order, nesting the ToJSON of versions, namespaces, commands and flags.
 * listToJSON maps every vector, writing strings directly and other elements through their own
 * ToJSON.
 */
#include "kit/plugin/metadata.hpp"

namespace kit {

namespace {

// An empty list is written as null, as the host tool expects of a list the
// plug-in did not fill.
template <class T>
json::Value listToJSON(const std::vector<T>& items) {
  if (items.empty()) return nullptr;
  json::Value list = json::Value::array();
  for (const auto& item : items) {
    // Decided at compile time: strings go in as JSON strings, and only the struct element types
    // have a ToJSON overload to call.
    if constexpr (std::is_same_v<T, std::string>) {
      list.push_back(item);
    } else {
      list.push_back(ToJSON(item));
    }
  }
  return list;
}

std::vector<std::string> nameAndAliases(const std::string& name,
                                        const std::vector<std::string>& aliases) {
  // The name always comes first, followed by every alias in stored order; duplicates are kept.
  std::vector<std::string> names{name};
  names.insert(names.end(), aliases.begin(), aliases.end());
  return names;
}

}  // namespace

std::string VersionType::String() const {
  // Zeros are written too, e.g. {1, 0, 0} gives "1.0.0".
  return std::to_string(Major) + "." + std::to_string(Minor) + "." + std::to_string(Build);
}

std::vector<std::string> Namespace::NameAndAliases() const {
  return nameAndAliases(Name, Aliases);
}

std::vector<std::string> Command::NameAndAliases() const {
  // Alias is a fallback used only when Aliases is empty: with Aliases {"ls"} and Alias "l" the
  // result is {Name, "ls"}; with no Aliases and Alias "l", {Name, "l"}; with both empty, just
  // {Name}.
  if (Aliases.empty() && !Alias.empty()) return {Name, Alias};
  return nameAndAliases(Name, Aliases);
}

std::vector<std::string> PluginMetadata::NameAndAliases() const {
  return nameAndAliases(Name, Aliases);
}

// Members in the order the host tool writes them.
json::Value ToJSON(const VersionType& version) {
  return {{"Major", version.Major}, {"Minor", version.Minor}, {"Build", version.Build}};
}

json::Value ToJSON(const Namespace& ns) {
  return {{"ParentName", ns.ParentName},
          {"Name", ns.Name},
          {"Aliases", listToJSON(ns.Aliases)},
          {"Description", ns.Description}};
}

json::Value ToJSON(const Flag& flag) {
  return {{"Name", flag.Name},
          {"Description", flag.Description},
          {"HasValue", flag.HasValue},
          {"Hidden", flag.Hidden}};
}

json::Value ToJSON(const Command& command) {
  return {{"Namespace", command.Namespace},
          {"Name", command.Name},
          {"Alias", command.Alias},
          {"Aliases", listToJSON(command.Aliases)},
          {"Description", command.Description},
          {"Usage", command.Usage},
          {"Flags", listToJSON(command.Flags)},
          {"Hidden", command.Hidden}};
}

json::Value ToJSON(const PluginMetadata& metadata) {
  return {{"Name", metadata.Name},
          {"Aliases", listToJSON(metadata.Aliases)},
          {"Version", ToJSON(metadata.Version)},
          {"MinCliVersion", ToJSON(metadata.MinCliVersion)},
          {"Namespaces", listToJSON(metadata.Namespaces)},
          {"Commands", listToJSON(metadata.Commands)},
          {"SDKVersion", ToJSON(metadata.SDKVersion)}};
}

}  // namespace kit
