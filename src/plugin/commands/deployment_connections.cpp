// deployment-connections: show connection strings for specified deployment (or starts an
// interactive connection with -s/--start).
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "plugin/commands/command_table.hpp"
#include "plugin/commands/flags.hpp"
#include "plugin/commands/interactive_start.hpp"
#include "plugin/commands/password_prompts.hpp"
#include "plugin/commands/steps.hpp"
#include "plugin/core/arguments.hpp"
#include "plugin/core/command.hpp"
#include "plugin/databases/connections.hpp"
#include "plugin/models/codec.hpp"
#include "plugin/utils/print_as_json.hpp"

namespace qst::commands {

namespace {

constexpr std::string_view kBadOnly = "--only takes either app or cli as a parameter";
constexpr std::string_view kStartWithJson =
    "Cannot start an interactive session and display JSON data at the same time";
constexpr std::string_view kStartWithAll =
    "Cannot start an interactive session and display all data at the same time";
constexpr std::string_view kNoCommandLine =
    "The connection has no command-line section to start a client with";

class DeploymentConnections : public DeploymentCommand {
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

  // A failed connection request or a failed client is printed as one line and
  // ends the run with status 1; everything before them is returned.
  kit::Status Run(const kit::cli::Invocation& invocation) override {
    KIT_TRY(RequireAtLeast(invocation, 1, usage::kNeedInstance));
    const bool json = invocation.Bool("json");
    std::string user = invocation.String("user");
    const bool all = invocation.Bool("all");
    const bool start = invocation.Bool("start");
    std::string password = invocation.String("password");
    const std::string certRoot = invocation.String("certroot");
    const std::string only = invocation.String("only");
    if (!only.empty() && only != databases::kOnlyApp && only != databases::kOnlyCLI) {
      return usageError(kBadOnly);
    }
    if (start && json) return usageError(kStartWithJson);
    if (start && all) return usageError(kStartWithAll);
    if (start && password.empty()) {
      auto answer = AskPassword(*ui_, "Database Password>");
      if (!answer) return kit::Fail(answer.error());
      password = std::move(*answer);
    }

    auto target = LookupDeployment(*invClient_, *plugin_, invocation.Arg(0));
    if (!target) return kit::Fail(target.error());
    const std::string& crn = target->resource.CRN;
    auto deployment = target->client.Deployment(crn);
    if (!deployment) return kit::Fail(deployment.error());
    if (user.empty()) user = deployment->Deployment.AdminUsername;

    auto wrapper = start || !password.empty()
                       ? target->client.ConnectionsWithPassword(crn, user, password, certRoot)
                       : target->client.Connections(crn, user);
    if (!wrapper) return FailPrinted(wrapper.error());
    if (json) {
      PrintAsJSON(*ui_, models::Encode(*wrapper));
      return {};
    }
    if (start) {
      const auto& cli = wrapper->Connection.CLIConnection;
      if (!cli) return FailPrinted(kit::Error{std::string(kNoCommandLine)});
      if (auto started = startCommand(plugin_->Env(), *cli, invocation.Args(), certRoot);
          !started) {
        return FailPrinted(started.error());
      }
      return {};
    }
    auto sections =
        databases::ConnectionsFor(deployment->Deployment.Type, std::move(wrapper->Connection));
    databases::PrintConnectionTable(*sections, *ui_, all, only);
    return {};
  }

 private:
  static tl::unexpected<kit::Error> usageError(std::string_view message) {
    return kit::Fail(std::string(message), kit::Error::Kind::Usage);
  }

  // Default of --certroot.
  std::string certRoot_;
};

}  // namespace

std::unique_ptr<Command> NewDeploymentConnections(const CommandDefaults& defaults) {
  return std::make_unique<DeploymentConnections>(defaults.certRoot);
}

}  // namespace qst::commands
