#include <utility>

#include "kit/terminal/ui.hpp"
#include "plugin/core/plugin.hpp"

namespace qst {

QSTPlugin::QSTPlugin(kit::Environment& env, std::vector<CommandFactory> commandTable,
                     CommandDefaults defaults)
    : env_(env), commandTable_(std::move(commandTable)), defaults_(std::move(defaults)) {}

QSTPlugin::~QSTPlugin() = default;

std::vector<std::unique_ptr<Command>> QSTPlugin::getCommands() const {
  std::vector<std::unique_ptr<Command>> commands;
  commands.reserve(commandTable_.size());
  for (const auto factory : commandTable_) commands.push_back(factory(defaults_));
  return commands;
}

std::vector<kit::Flag> convertToPluginFlags(const std::vector<kit::cli::Flag>& flags) {
  std::vector<kit::Flag> converted;
  converted.reserve(flags.size());
  for (const auto& flag : flags) {
    converted.push_back({.Name = flag.name, .Description = flag.usage});
  }
  return converted;
}

kit::PluginMetadata QSTPlugin::GetMetadata() {
  kit::PluginMetadata metadata;
  metadata.Name = "quillstone";
  metadata.Version = kPluginVersion;
  metadata.Namespaces.push_back(
      {.ParentName = "", .Name = "qst", .Description = "For Norvale Quillstone commands"});
  for (const auto& command : getCommands()) {
    const auto row = command->Metadata();
    metadata.Commands.push_back({.Namespace = row.Namespace,
                                 .Name = row.Name,
                                 .Alias = row.ShortName,
                                 .Description = row.Description,
                                 .Usage = row.Usage,
                                 .Flags = convertToPluginFlags(row.Flags),
                                 .Hidden = row.Hidden});
  }
  return metadata;
}

}  // namespace qst
