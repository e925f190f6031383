// backup-show: show information about a specified backup.
#include <memory>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"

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
    return kit::Fail("not implemented yet");
  }
};

}  // namespace

std::unique_ptr<Command> NewBackupShow(const CommandDefaults& /*defaults*/) {
  return std::make_unique<BackupShow>();
}

}  // namespace qst::commands
