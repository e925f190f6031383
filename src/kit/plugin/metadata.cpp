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
  std::vector<std::string> names{name};
  names.insert(names.end(), aliases.begin(), aliases.end());
  return names;
}

}  // namespace

std::string VersionType::String() const {
  return std::to_string(Major) + "." + std::to_string(Minor) + "." + std::to_string(Build);
}

std::vector<std::string> Namespace::NameAndAliases() const {
  return nameAndAliases(Name, Aliases);
}

std::vector<std::string> Command::NameAndAliases() const {
  if (Aliases.empty() && !Alias.empty()) return {Name, Alias};
  return nameAndAliases(Name, Aliases);
}

std::vector<std::string> PluginMetadata::NameAndAliases() const {
  return nameAndAliases(Name, Aliases);
}

json::Value ToJSON(const VersionType& version) {
  json::Value value = json::Value::object();
  value["Major"] = version.Major;
  value["Minor"] = version.Minor;
  value["Build"] = version.Build;
  return value;
}

json::Value ToJSON(const Namespace& ns) {
  json::Value value = json::Value::object();
  value["ParentName"] = ns.ParentName;
  value["Name"] = ns.Name;
  value["Aliases"] = listToJSON(ns.Aliases);
  value["Description"] = ns.Description;
  return value;
}

json::Value ToJSON(const Flag& flag) {
  json::Value value = json::Value::object();
  value["Name"] = flag.Name;
  value["Description"] = flag.Description;
  value["HasValue"] = flag.HasValue;
  value["Hidden"] = flag.Hidden;
  return value;
}

json::Value ToJSON(const Command& command) {
  json::Value value = json::Value::object();
  value["Namespace"] = command.Namespace;
  value["Name"] = command.Name;
  value["Alias"] = command.Alias;
  value["Aliases"] = listToJSON(command.Aliases);
  value["Description"] = command.Description;
  value["Usage"] = command.Usage;
  value["Flags"] = listToJSON(command.Flags);
  value["Hidden"] = command.Hidden;
  return value;
}

json::Value ToJSON(const PluginMetadata& metadata) {
  json::Value value = json::Value::object();
  value["Name"] = metadata.Name;
  value["Aliases"] = listToJSON(metadata.Aliases);
  value["Version"] = ToJSON(metadata.Version);
  value["MinCliVersion"] = ToJSON(metadata.MinCliVersion);
  value["Namespaces"] = listToJSON(metadata.Namespaces);
  value["Commands"] = listToJSON(metadata.Commands);
  value["SDKVersion"] = ToJSON(metadata.SDKVersion);
  return value;
}

}  // namespace kit
