// deployment-cacert: display (or save) decoded certificate for specified deployment.
#include <memory>
#include <string>
#include <utility>

#include "kit/encoding/base64.hpp"
#include "kit/terminal/ui.hpp"
#include "plugin/commands/certificate_file.hpp"
#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/steps.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"
#include "plugin/models/codec.hpp"
#include "plugin/utils/print_as_json.hpp"

namespace qst::commands {

namespace {

class DeploymentCacert : public DeploymentCommand {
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
    const bool json = invocation.Bool("json");
    std::string user = invocation.String("user");
    const bool save = invocation.Bool("save");
    const std::string certRoot = invocation.String("certroot");

    auto target = LookupDeployment(*invClient_, *plugin_, invocation.Arg(0));
    if (!target) return kit::Fail(target.error());
    if (user.empty()) {
      auto wrapper = target->client.Deployment(target->resource.CRN);
      if (!wrapper) return kit::Fail(wrapper.error());
      user = wrapper->Deployment.AdminUsername;
    }
    auto connection = target->client.Connections(target->resource.CRN, user);
    if (!connection) return FailPrinted(connection.error());
    if (json) {
      PrintAsJSON(*ui_, models::Encode(*connection));
      return {};
    }

    const auto& cli = connection->Connection.CLIConnection;
    if (!cli || !cli->Certificate) return kit::Fail("No certificate");
    const models::Certificate& certificate = *cli->Certificate;
    auto decoded = kit::encoding::Base64Decode(certificate.CertificateBase64);
    if (!decoded) return kit::Fail("Could not decode cert");
    if (!save) {
      ui_->Say(*decoded);
      return {};
    }

    auto path = CertificatePath(certRoot, certificate.Name);
    if (!path) return kit::Fail(path.error());
    MakeCertificateRoot(certRoot);
    KIT_TRY(ReplaceFile(plugin_->Env(), *path, *decoded));
    ui_->Say("Certificate written to " + *path);
    return {};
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
