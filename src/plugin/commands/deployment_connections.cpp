// deployment-connections: show connection strings for specified deployment (or starts an
// interactive connection with -s/--start).
#include <memory>
#include <string>
#include <utility>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"

namespace qst::commands {

namespace {

class DeploymentConnections : public CommandBase {
 public:
  explicit DeploymentConnections(std::string certRoot) : certRoot_(std::move(certRoot)) {}

  qst::Metadata Metadata() const override {
    return {
        .Name = "deployment-connections",
        .ShortName = "cxn",
        .Description =
            "Show connection strings for specified deployment (or starts an interactive connection "
            "with -s/--start)",
        .Usage = "norvalecloud qst cxn <deploymentid> [-s] [-u username] [-p password]",
        .Flags = {flags::User(), flags::Password(), flags::CertRoot(certRoot_), flags::Only(),
                  flags::AllConnections(), flags::Start(), flags::Json()},
    };
  }

  kit::Status Run(const kit::cli::Invocation& invocation) override {
    KIT_TRY(RequireAtLeast(invocation, 1, usage::kNeedInstance));
    return kit::Fail("not implemented yet");
  }

 private:
  // Default of --certroot.
  std::string certRoot_;
};

}  // namespace

std::unique_ptr<Command> NewDeploymentConnections(const CommandDefaults& defaults) {
  return std::make_unique<DeploymentConnections>(defaults.certRoot);
}

}  // namespace qst::commands
