// deployment-backups-list: list all backups for a specified deployment.
#include <algorithm>
#include <iterator>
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

// Exactly "scheduled": case and surrounding spaces count.
bool isScheduled(const models::Backup& backup) {
  return backup.Type == "scheduled";
}

// Rows keep the order of `backups`, which newestFirst has already sorted. With `scheduled`,
// non-scheduled entries are skipped. With `first`, the loop stops after the first row added, so
// --scheduled --first shows the newest scheduled backup. Print runs even when no row was added.
void printTable(kit::terminal::UI& ui, const models::List<models::Backup>& backups, bool scheduled,
                bool first) {
  auto table = ui.Table({"Id", "Type", "Status", "Created At"});
  for (const auto& backup : backups) {
    if (scheduled && !isScheduled(backup)) continue;
    table->Add({backup.ID, backup.Type, backup.Status, backup.CreatedAt.Format()});
    if (first) break;
  }
  table->Print();
}

// Takes the list by value so it can be moved into the output. With neither flag, the whole list is
// encoded inside a Backups wrapper. Otherwise the result is a bare array, or a single backup
// object with --first.
void printJSON(kit::terminal::UI& ui, models::List<models::Backup> backups, bool scheduled,
               bool first) {
  if (!scheduled && !first) {
    PrintAsJSON(ui, models::Encode(models::Backups{std::move(backups)}));
    return;
  }
  models::List<models::Backup> candidates = models::List<models::Backup>::Empty();
  if (scheduled) {
    // copy_if keeps the newest-first order of the input, so front() below is still the newest
    // scheduled backup.
    std::copy_if(backups.begin(), backups.end(), std::back_inserter(candidates), isScheduled);
  } else {
    candidates = std::move(backups);
  }
  if (!first) {
    // A bare array, [] when nothing is left.
    candidates.setPresent(true);
    PrintAsJSON(ui, models::Encode(candidates));
  } else if (!candidates.empty()) {
    // With --first and no candidate left, nothing at all is printed, not even an empty array.
    PrintAsJSON(ui, models::Encode(candidates.front()));
  }
}

// The deployment's backups, the newest first.
kit::Result<models::List<models::Backup>> newestFirst(const DeploymentTarget& target) {
  // A failed fetch hands its error back before any sorting happens.
  KIT_TRY_ASSIGN(auto backups, target.client.Backups(target.resource.CRN));
  std::sort(backups.begin(), backups.end(), models::BackupByDateDescending{});
  return backups;
}

kit::Status run(CommandContext& context, const kit::cli::Invocation& invocation) {
  KIT_TRY(RequireExactly(invocation, 1, usage::kNeedInstance));
  // Both flags are read here and captured by reference in the two printers that
  // ShowDeploymentRecord is given together with the fetch step.
  const bool scheduled = invocation.Bool("scheduled");
  const bool first = invocation.Bool("first");
  return ShowDeploymentRecord(
      context, invocation, newestFirst,
      [&](auto& ui, auto& backups) { printJSON(ui, std::move(backups), scheduled, first); },
      [&](auto& ui, auto& backups) { printTable(ui, backups, scheduled, first); });
}

}  // namespace

Command NewDeploymentBackupsList(const CommandDefaults& /*defaults*/) {
  Metadata metadata = {
      .Name = "deployment-backups-list",
      .ShortName = "backups",
      .Description = "List all backups for a specified deployment",
      .Usage = "norvalecloud qst deployment-backups-list <deploymentid>",
      .Flags = {flags::Json(), flags::Scheduled(), flags::First()},
  };
  return {std::move(metadata), run};
}

}  // namespace qst::commands
