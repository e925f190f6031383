// deployables-show: list all deployable versions of databases on platform.
#include <memory>

#include "kit/terminal/color.hpp"
#include "kit/terminal/ui.hpp"
#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/steps.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"
#include "plugin/models/codec.hpp"
#include "plugin/utils/print_as_json.hpp"

namespace qst::commands {

namespace {

class DeployablesShow : public CommandBase {
 public:
  qst::Metadata Metadata() const override {
    return {
        .Name = "deployables-show",
        .Description = "List all deployable versions of databases on platform",
        .Usage = "norvalecloud qst deployables-show",
        .Flags = {flags::Json(), flags::Stable(), flags::Preferred()},
    };
  }

  kit::Status Run(const kit::cli::Invocation& invocation) override {
    KIT_TRY(RequireExactly(invocation, 0, usage::kDeployablesShowTakesNoArguments));
    const bool json = invocation.Bool("json");
    const bool stable = invocation.Bool("stable");
    const bool preferred = invocation.Bool("preferred");
    auto client = ClientForRegion(*plugin_);
    if (!client) return kit::Fail(client.error());
    auto deployables = client->Deployables();
    if (!deployables) return kit::Fail(deployables.error());
    if (json) {
      PrintAsJSON(*ui_, models::Encode(models::Deployables{*deployables}));
      return {};
    }
    for (const auto& deployable : *deployables) {
      ui_->Say(kit::terminal::ColorizeBold("Database Type:  " + deployable.Type, kTitleColor));
      auto table = ui_->Table({"Version", "Status", "Preferred"});
      for (const auto& version : deployable.Versions) {
        if (!selected(version, stable, preferred)) continue;
        table->Add({version.Version, version.Status, version.IsPreferred ? "true" : "false"});
      }
      table->Print();
      ui_->Say("");
    }
    return {};
  }

 private:
  // Yellow, for the title line of each database type.
  static constexpr kit::terminal::Color kTitleColor = 33;

  // Without a filter every version; --stable keeps all but "deprecated" ones,
  // --preferred the preferred one; with both, either suffices.
  static bool selected(const models::Version& version, bool stable, bool preferred) {
    if (!stable && !preferred) return true;
    return (stable && version.Status != "deprecated") || (preferred && version.IsPreferred);
  }
};

}  // namespace

std::unique_ptr<Command> NewDeployablesShow(const CommandDefaults& /*defaults*/) {
  return std::make_unique<DeployablesShow>();
}

}  // namespace qst::commands
