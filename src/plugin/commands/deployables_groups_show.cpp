// deployables-groups-show: show default deployable group settings for a specified database type.
#include <memory>

#include "kit/terminal/ui.hpp"
#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/group_table.hpp"
#include "plugin/commands/steps.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"
#include "plugin/models/codec.hpp"
#include "plugin/utils/print_as_json.hpp"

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
    const bool json = invocation.Bool("json");
    auto client = ClientForRegion(*plugin_);
    if (!client) return kit::Fail(client.error());
    auto groups = client->DeployablesGroups(invocation.Arg(0));
    if (!groups) return FailPrintedThenFailed(groups.error());
    if (json) {
      PrintAsJSON(*ui_, models::Encode(models::Groups{*groups}));
      return {};
    }
    PrintGroupTable(*ui_, *groups, kDefaultsGroupLabel);
    ui_->Ok();
    return {};
  }
};

}  // namespace

std::unique_ptr<Command> NewDeployablesGroupsShow(const CommandDefaults& /*defaults*/) {
  return std::make_unique<DeployablesGroupsShow>();
}

}  // namespace qst::commands
