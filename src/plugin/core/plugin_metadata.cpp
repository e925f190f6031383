/*
 * Builds the host tool's view of the plug-in from the command table: one namespace, "qst", then
 * one host command per row, in table order, with its flags reduced to a name and a description.
 */
#include <utility>

#include "kit/terminal/ui.hpp"
#include "plugin/core/plugin.hpp"

namespace qst {

QSTPlugin::QSTPlugin(kit::Environment& env, std::vector<Command> commands)
    : env_(env), commands_(std::move(commands)) {}

QSTPlugin::~QSTPlugin() = default;

std::vector<kit::Flag> ConvertToPluginFlags(const std::vector<kit::cli::Flag>& flags) {
  std::vector<kit::Flag> converted;
  converted.reserve(flags.size());
  for (const auto& flag : flags) {
    // HasValue and Hidden keep their default values.
    converted.push_back({.Name = flag.name, .Description = flag.usage});
  }
  return converted;
}

kit::PluginMetadata QSTPlugin::GetMetadata() {
  kit::PluginMetadata metadata;
  // The metadata name "quillstone" differs from the namespace "qst", which names the commands and
  // the plug-in's directory.
  metadata.Name = "quillstone";
  metadata.Version = kPluginVersion;
  metadata.Namespaces.push_back(
      {.ParentName = "", .Name = "qst", .Description = "For Norvale Quillstone commands"});
  // ShortName becomes the host's Alias, and Hidden passes through unchanged.
  for (const auto& command : commands_) {
    const Metadata& row = command.metadata;
    metadata.Commands.push_back({.Namespace = row.Namespace,
                                 .Name = row.Name,
                                 .Alias = row.ShortName,
                                 .Description = row.Description,
                                 .Usage = row.Usage,
                                 .Flags = ConvertToPluginFlags(row.Flags),
                                 .Hidden = row.Hidden});
  }
  return metadata;
}

}  // namespace qst
