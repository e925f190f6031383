// deployables-show: list all deployable versions of databases on platform.
#include <memory>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"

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
    return kit::Fail("not implemented yet");
  }
};

}  // namespace

std::unique_ptr<Command> NewDeployablesShow(const CommandDefaults& /*defaults*/) {
  return std::make_unique<DeployablesShow>();
}

}  // namespace qst::commands
