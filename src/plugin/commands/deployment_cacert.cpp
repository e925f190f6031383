// deployment-cacert: display (or save) decoded certificate for specified deployment.
#include <string>
#include <utility>

#include "kit/encoding/base64.hpp"
#include "kit/terminal/ui.hpp"
#include "plugin/commands/certificate_file.hpp"
#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/service_clients.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/failure.hpp"
#include "plugin/models/codec.hpp"
#include "plugin/utils/print_as_json.hpp"

namespace qst::commands {

namespace {

// The decoded certificate on the terminal, or with --save in its file under
// the certificate root.
kit::Status showOrSave(CommandContext& context, const kit::cli::Invocation& invocation,
                       const models::Certificate& certificate) {
  // A certificate that is not valid base64 ends the run with this message before anything is
  // printed or written.
  auto decoded = kit::encoding::Base64Decode(certificate.CertificateBase64);
  if (!decoded) return kit::Fail("Could not decode cert");
  // Without --save, the decoded text is only printed and nothing touches the disk.
  if (!invocation.Bool("save")) {
    context.ui.Say(*decoded);
    return {};
  }
  // The value comes from --certroot, else CERTROOT, else the default passed to
  // NewDeploymentCacert, as set up in flags::CertRoot.
  const std::string certRoot = invocation.String("certroot");
  // The path is built before the directory is made, so a name that yields no path leaves nothing
  // created.
  KIT_TRY_ASSIGN(const auto path, CertificatePath(certRoot, certificate.Name));
  // No status is taken from this call; the ReplaceFile that follows is the step whose failure ends
  // the run.
  MakeCertificateRoot(certRoot);
  KIT_TRY(ReplaceFile(context.plugin.Env(), path, *decoded));
  context.ui.Say("Certificate written to " + path);
  return {};
}

kit::Status run(CommandContext& context, const kit::cli::Invocation& invocation) {
  // Only a minimum is required: extra positional arguments are accepted and never read.
  KIT_TRY(RequireAtLeast(invocation, 1, usage::kNeedInstance));
  KIT_TRY_ASSIGN(const auto target, LookupDeployment(context, invocation.Arg(0)));
  std::string user = invocation.String("user");
  // Without --user, the deployment record is fetched only for its admin username. A failed fetch
  // returns its error as is, unlike the connection request below, which goes through
  // ReportPrinted.
  if (user.empty()) {
    KIT_TRY_ASSIGN(const auto wrapper, target.client.Deployment(target.resource.CRN));
    user = wrapper.Deployment.AdminUsername;
  }
  auto connection = target.client.Connections(target.resource.CRN, user);
  if (!connection) return ReportPrinted(context.ui, connection.error());
  // --json prints the whole connection wrapper and returns, so --save is ignored and nothing is
  // decoded.
  if (invocation.Bool("json")) {
    PrintAsJSON(context.ui, models::Encode(*connection));
    return {};
  }
  const auto& cli = connection->Connection.CLIConnection;
  // Either the command-line section or its certificate may be absent. Both cases print the same
  // failure through Failed and then return AlreadyReported.
  if (!cli || !cli->Certificate) {
    context.ui.Failed("No certificate");
    return AlreadyReported();
  }
  return showOrSave(context, invocation, *cli->Certificate);
}

}  // namespace

Command NewDeploymentCacert(const CommandDefaults& defaults) {
  Metadata metadata = {
      .Name = "deployment-cacert",
      .ShortName = "cacert",
      .Description = "Display (or save) decoded certificate for specified deployment",
      .Usage = "norvalecloud qst deployment-cacert <deploymentid> [--save]",
      .Flags = {flags::User(), flags::CertRoot(defaults.certRoot), flags::Save(), flags::Json()},
  };
  return {std::move(metadata), run};
}

}  // namespace qst::commands
