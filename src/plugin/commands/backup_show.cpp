// backup-show: show information about a specified backup.
#include <string>
#include <utility>

#include "kit/terminal/ui.hpp"
#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/record_display.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/models/codec.hpp"
#include "plugin/utils/print_as_json.hpp"

namespace qst::commands {

namespace {

// The JSON form is the whole wrapper as the codec encodes it, not the inner backup alone.
void printJSON(kit::terminal::UI& ui, const models::BackupWrapper& wrapper) {
  PrintAsJSON(ui, models::Encode(wrapper));
}

void printTable(kit::terminal::UI& ui, const models::BackupWrapper& wrapper) {
  const models::Backup& backup = wrapper.Backup;
  auto table = ui.Table({"Key", "Value"});
  table->Add({"ID", backup.ID});
  table->Add({"Deployment ID", backup.DeploymentID});
  table->Add({"Type", backup.Type});
  table->Add({"Created At", backup.CreatedAt.Format()});
  table->Add({"Status", backup.Status});
  // The download link row appears only when IsDownloadable is set, while Is Restorable is always
  // shown, spelled out as true or false.
  if (backup.IsDownloadable) table->Add({"Download Link", backup.DownloadLink});
  table->Add({"Is Restorable", backup.IsRestorable ? "true" : "false"});
  table->Print();
}

kit::Status run(CommandContext& context, const kit::cli::Invocation& invocation) {
  // The argument check comes first, so a bad invocation fails before any client is built.
  KIT_TRY(RequireOneId(invocation, usage::kBackupIdRequired));
  const std::string backupID = invocation.Arg(0);
  // The client is picked from the backup ID itself, passed as the CRN, and it follows redirects.
  KIT_TRY_ASSIGN(const auto client,
                 ClientForCRN(context.plugin, backupID, /*followRedirects=*/true));
  // The same ID both picks the client and becomes the {backup id} path segment of GET /backups.
  KIT_TRY_ASSIGN(const auto wrapper, client.Backup(backupID));
  // ShowRecord chooses one of the two printers from the invocation, which carries the json flag
  // declared in the metadata.
  ShowRecord(context.ui, invocation, wrapper, printJSON, printTable);
  return {};
}

}  // namespace

// The defaults are not used; the row pairs this metadata with run.
Command NewBackupShow(const CommandDefaults& /*defaults*/) {
  Metadata metadata = {
      .Name = "backup-show",
      .ShortName = "",
      .Description = "Show information about a specified backup",
      .Usage = "norvalecloud qst backup-show <backupid>",
      .Flags = {flags::Json()},
  };
  return {std::move(metadata), run};
}

}  // namespace qst::commands
