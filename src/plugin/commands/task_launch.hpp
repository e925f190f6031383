// What every command that starts a task on a deployment shares: the lookup of
// the deployment, the request, the report of the launch and the wait.
#pragma once

#include <functional>
#include <string_view>

#include "kit/cli/invocation.hpp"
#include "kit/core/result.hpp"
#include "plugin/commands/service_clients.hpp"
#include "plugin/core/command_context.hpp"
#include "plugin/models/records.hpp"

namespace qst::commands {

// The request that starts the task, given the deployment. Its error is the
// command's.
using TaskRequest = std::function<kit::Result<models::TaskWrapper>(const DeploymentTarget& target)>;

// The request that calls `call`, a member of the data-service client, with
// the deployment's CRN followed by `arguments` (kept as copies).
template <typename Call, typename... Arguments>
TaskRequest DeploymentCall(Call call, Arguments... arguments) {
  return [=](const DeploymentTarget& target) {
    return (target.client.*call)(target.resource.CRN, arguments...);
  };
}

// Looks up the deployment that the first positional argument names, sends
// `request` and reports the task it started:
// - with --json: the TaskWrapper as JSON, nothing else, no wait;
// - otherwise `launchMessage`, an empty line and the task table, then
//   - with --nowait: an empty line, "To monitor the progress of this task run:"
//     and "norvalecloud qst task-show <task ID>";
//   - else WaitTask with a one-second interval and "OK" after it.
kit::Status StartDeploymentTask(CommandContext& context, const kit::cli::Invocation& invocation,
                                std::string_view launchMessage, const TaskRequest& request);

}  // namespace qst::commands
