// deployment-backups-list: list all backups for a specified deployment.
#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "kit/terminal/ui.hpp"
#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/steps.hpp"
#include "plugin/commands/task_tracking.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"
#include "plugin/models/codec.hpp"
#include "plugin/utils/print_as_json.hpp"

namespace qst::commands {

namespace {

class DeploymentBackupsList : public DeploymentCommand {
 public:
  qst::Metadata Metadata() const override {
    return {
        .Name = "deployment-backups-list",
        .ShortName = "backups",
        .Description = "List all backups for a specified deployment",
        .Usage = "norvalecloud qst deployment-backups-list <deploymentid>",
        .Flags = {flags::Json(), flags::Scheduled(), flags::First()},
    };
  }

  kit::Status Run(const kit::cli::Invocation& invocation) override {
    KIT_TRY(RequireExactly(invocation, 1, usage::kNeedInstance));
    const bool json = invocation.Bool("json");
    const bool scheduled = invocation.Bool("scheduled");
    const bool first = invocation.Bool("first");
    auto target = LookupDeployment(*invClient_, *plugin_, invocation.Arg(0));
    if (!target) return kit::Fail(target.error());
    auto backups = target->client.Backups(target->resource.CRN);
    if (!backups) return FailPrinted(backups.error());
    std::sort(backups->begin(), backups->end(), models::BackupByDateDescending{});

    if (!json) {
      auto table = ui_->Table({"Id", "Type", "Status", "Created At"});
      for (const auto& backup : *backups) {
        if (scheduled && !isScheduled(backup)) continue;
        table->Add({backup.ID, backup.Type, backup.Status, FormatTaskTime(backup.CreatedAt)});
        if (first) break;
      }
      table->Print();
      return {};
    }
    if (!scheduled && !first) {
      PrintAsJSON(*ui_, models::Encode(models::Backups{std::move(*backups)}));
      return {};
    }
    models::List<models::Backup> candidates = models::List<models::Backup>::Empty();
    if (scheduled) {
      std::copy_if(backups->begin(), backups->end(), std::back_inserter(candidates), isScheduled);
    } else {
      candidates = std::move(*backups);
    }
    if (!first) {
      // A bare array, [] when nothing is left.
      candidates.setPresent(true);
      PrintAsJSON(*ui_, models::Encode(candidates));
    } else if (!candidates.empty()) {
      PrintAsJSON(*ui_, models::Encode(candidates.front()));
    }
    return {};
  }

 private:
  // Exactly "scheduled": case and surrounding spaces count.
  static bool isScheduled(const models::Backup& backup) { return backup.Type == "scheduled"; }
};

}  // namespace

std::unique_ptr<Command> NewDeploymentBackupsList(const CommandDefaults& /*defaults*/) {
  return std::make_unique<DeploymentBackupsList>();
}

}  // namespace qst::commands
