// deployment-connections: show connection strings for specified deployment (or starts an
// interactive connection with -s/--start).
#include <string>
#include <string_view>
#include <utility>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/interactive_start.hpp"
#include "plugin/commands/password_prompts.hpp"
#include "plugin/commands/service_clients.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/failure.hpp"
#include "plugin/databases/connections.hpp"
#include "plugin/models/codec.hpp"
#include "plugin/utils/print_as_json.hpp"

namespace qst::commands {

namespace {

// Usage messages returned by checkFlags. kNoCommandLine is instead printed as a plain error by
// startClient.
constexpr std::string_view kBadOnly = "--only takes either app or cli as a parameter";
constexpr std::string_view kStartWithJson =
    "Cannot start an interactive session and display JSON data at the same time";
constexpr std::string_view kStartWithAll =
    "Cannot start an interactive session and display all data at the same time";
constexpr std::string_view kNoCommandLine =
    "The connection has no command-line section to start a client with";

// Tags the error as Kind::Usage, unlike the other errors built in this file.
tl::unexpected<kit::Error> usageError(std::string_view message) {
  return kit::Fail(std::string(message), kit::Error::Kind::Usage);
}

// The flag combinations that cannot go together, checked before anything is
// asked or sent.
kit::Status checkFlags(const kit::cli::Invocation& invocation) {
  const std::string only = invocation.String("only");
  // An empty --only means no filter. Any other value must equal one of the two databases constants
  // exactly, so "CLI" or " cli" is refused.
  if (!only.empty() && only != databases::kOnlyApp && only != databases::kOnlyCLI) {
    return usageError(kBadOnly);
  }
  const bool start = invocation.Bool("start");
  // These checks run before the password prompt, so a bad combination never asks for input.
  if (start && invocation.Bool("json")) return usageError(kStartWithJson);
  if (start && invocation.Bool("all")) return usageError(kStartWithAll);
  return {};
}

// Starts the database's client with the connection's command-line section.
kit::Status startClient(CommandContext& context, const kit::cli::Invocation& invocation,
                        const models::ConnectionWrapper& wrapper) {
  const auto& cli = wrapper.Connection.CLIConnection;
  // A missing section is wrapped in an Error and printed like a failed start, not returned as a
  // usage error.
  if (!cli) return ReportPrinted(context.ui, kit::Error{std::string(kNoCommandLine)});
  if (auto started = StartCommand(context.plugin.Env(), *cli, invocation.Args(),
                                  invocation.String("certroot"));
      !started) {
    return ReportPrinted(context.ui, started.error());
  }
  return {};
}

// A failed connection request or a failed client is printed as one line and
// ends the run with status 1; everything before them is returned.
kit::Status run(CommandContext& context, const kit::cli::Invocation& invocation) {
  KIT_TRY(RequireAtLeast(invocation, 1, usage::kNeedInstance));
  KIT_TRY(checkFlags(invocation));
  const bool start = invocation.Bool("start");
  std::string password = invocation.String("password");
  // With --start and no -p, the password is asked before the deployment is looked up, so a lookup
  // failure only shows after it has been typed.
  if (start && password.empty()) {
    KIT_TRY_ASSIGN(password, AskPassword(context.ui, "Database Password>"));
  }

  KIT_TRY_ASSIGN(const auto target, LookupDeployment(context, invocation.Arg(0)));
  const std::string& crn = target.resource.CRN;
  // The record is fetched even when --user is given, because its Type picks the connection layout
  // used for the table below.
  KIT_TRY_ASSIGN(auto deployment, target.client.Deployment(crn));
  std::string user = invocation.String("user");
  if (user.empty()) user = deployment.Deployment.AdminUsername;

  // --start always takes the password branch, even if the prompt returned an empty string. Without
  // --start, only a non-empty -p does. Only the password branch receives the certificate root.
  auto wrapper = start || !password.empty()
                     ? target.client.ConnectionsWithPassword(crn, user, password,
                                                             invocation.String("certroot"))
                     : target.client.Connections(crn, user);
  if (!wrapper) return ReportPrinted(context.ui, wrapper.error());
  // --json wins over the table. --start together with --json was already refused in checkFlags.
  if (invocation.Bool("json")) {
    PrintAsJSON(context.ui, models::Encode(*wrapper));
    return {};
  }
  if (start) return startClient(context, invocation, *wrapper);
  // The connection is moved out of wrapper, which is not read after this point.
  auto sections =
      databases::ConnectionsFor(deployment.Deployment.Type, std::move(wrapper->Connection));
  // --all and --only are handed to the table printer; --only was validated in checkFlags.
  databases::PrintConnectionTable(*sections, context.ui, invocation.Bool("all"),
                                  invocation.String("only"));
  return {};
}

}  // namespace

Command NewDeploymentConnections(const CommandDefaults& defaults) {
  Metadata metadata = {
      .Name = "deployment-connections",
      .ShortName = "cxn",
      .Description =
          "Show connection strings for specified deployment (or starts an interactive connection "
          "with -s/--start)",
      .Usage = "norvalecloud qst cxn <deploymentid> [-s] [-u username] [-p password]",
      .Flags = {flags::User(), flags::Password(), flags::CertRoot(defaults.certRoot), flags::Only(),
                flags::AllConnections(), flags::Start(), flags::Json()},
  };
  return {std::move(metadata), run};
}

}  // namespace qst::commands
