// task-show: show information about a specified task (and wait on it if running).
#include <memory>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"

namespace qst::commands {

namespace {

class TaskShow : public CommandBase {
 public:
  qst::Metadata Metadata() const override {
    return {
        .Name = "task-show",
        .ShortName = "task",
        .Description = "Show information about a specified task (and wait on it if running)",
        .Usage = "norvalecloud qst task <taskid>",
        .Flags = {flags::Json(), flags::Nowait()},
    };
  }

  kit::Status Run(const kit::cli::Invocation& invocation) override {
    KIT_TRY(RequireOneId(invocation, usage::kTaskIdRequired));
    return kit::Fail("not implemented yet");
  }
};

}  // namespace

std::unique_ptr<Command> NewTaskShow(const CommandDefaults& /*defaults*/) {
  return std::make_unique<TaskShow>();
}

}  // namespace qst::commands
