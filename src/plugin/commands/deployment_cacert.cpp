// deployment-cacert: display (or save) decoded certificate for specified deployment.
#include <memory>
#include <string>
#include <utility>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"

namespace qst::commands {

namespace {

class DeploymentCacert : public CommandBase {
 public:
  explicit DeploymentCacert(std::string certRoot) : certRoot_(std::move(certRoot)) {}

  qst::Metadata Metadata() const override {
    return {
        .Name = "deployment-cacert",
        .ShortName = "cacert",
        .Description = "Display (or save) decoded certificate for specified deployment",
        .Usage = "norvalecloud qst deployment-cacert <deploymentid> [--save]",
        .Flags = {flags::User(), flags::CertRoot(certRoot_), flags::Save(), flags::Json()},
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

std::unique_ptr<Command> NewDeploymentCacert(const CommandDefaults& defaults) {
  return std::make_unique<DeploymentCacert>(defaults.certRoot);
}

}  // namespace qst::commands
