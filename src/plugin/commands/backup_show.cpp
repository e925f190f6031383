// backup-show: show information about a specified backup.
#include <memory>
#include <string>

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

class BackupShow : public CommandBase {
 public:
  qst::Metadata Metadata() const override {
    return {
        .Name = "backup-show",
        .Description = "Show information about a specified backup",
        .Usage = "norvalecloud qst backup-show <backupid>",
        .Flags = {flags::Json()},
    };
  }

  kit::Status Run(const kit::cli::Invocation& invocation) override {
    KIT_TRY(RequireOneId(invocation, usage::kBackupIdRequired));
    const std::string backupID = invocation.Arg(0);
    const bool json = invocation.Bool("json");
    auto client = ClientForCRN(*plugin_, backupID, /*followRedirects=*/true);
    if (!client) return kit::Fail(client.error());
    auto wrapper = client->Backup(backupID);
    if (!wrapper) return kit::Fail(wrapper.error());
    if (json) {
      PrintAsJSON(*ui_, models::Encode(*wrapper));
      return {};
    }
    const models::Backup& backup = wrapper->Backup;
    auto table = ui_->Table({"Key", "Value"});
    table->Add({"ID", backup.ID});
    table->Add({"Deployment ID", backup.DeploymentID});
    table->Add({"Type", backup.Type});
    table->Add({"Created At", FormatTaskTime(backup.CreatedAt)});
    table->Add({"Status", backup.Status});
    if (backup.IsDownloadable) table->Add({"Download Link", backup.DownloadLink});
    table->Add({"Is Restorable", backup.IsRestorable ? "true" : "false"});
    table->Print();
    return {};
  }
};

}  // namespace

std::unique_ptr<Command> NewBackupShow(const CommandDefaults& /*defaults*/) {
  return std::make_unique<BackupShow>();
}

}  // namespace qst::commands
