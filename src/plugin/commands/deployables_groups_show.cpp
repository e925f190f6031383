// deployables-groups-show: show default deployable group settings for a specified database type.
#include <memory>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"

namespace qst::commands {

namespace {

class DeployablesGroupsShow : public CommandBase {
 public:
  qst::Metadata Metadata() const override {
    return {
        .Name = "deployables-groups-show",
        .Description = "Show default deployable group settings for a specified database type",
        .Usage = "norvalecloud qst deployables-groups-show <deployabletype>",
        .Flags = {flags::Json()},
    };
  }

  kit::Status Run(const kit::cli::Invocation& invocation) override {
    KIT_TRY(RequireExactly(invocation, 1, usage::kNeedDatabaseType));
    return kit::Fail("not implemented yet");
  }
};

}  // namespace

std::unique_ptr<Command> NewDeployablesGroupsShow(const CommandDefaults& /*defaults*/) {
  return std::make_unique<DeployablesGroupsShow>();
}

}  // namespace qst::commands
