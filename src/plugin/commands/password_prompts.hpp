// The hidden password questions of the user and connection commands, and the
// run shared by the two commands that set a user's password.
#pragma once

#include <string>
#include <string_view>

#include "kit/cli/invocation.hpp"
#include "kit/core/result.hpp"
#include "kit/terminal/ui.hpp"
#include "plugin/api/quillstone.hpp"
#include "plugin/core/command_context.hpp"
#include "plugin/models/records.hpp"

namespace qst::commands {

inline constexpr std::string_view kPasswordsDoNotMatch = "Passwords do not match";

// One required, hidden answer to `question`. A failed read (closed or
// exhausted input) is the error; nothing is left to send.
kit::Result<std::string> AskPassword(kit::terminal::UI& ui, std::string question);

// "User Password>" then "Confirm User Password>"; kPasswordsDoNotMatch when
// the two answers differ in any byte.
kit::Result<std::string> AskNewPassword(kit::terminal::UI& ui);

// The data-service request that sets a user's password: deployment CRN, user
// name, password.
using UserPasswordRequest = kit::Result<models::TaskWrapper> (api::QuillstoneClient::*)(
    std::string_view, std::string_view, std::string_view) const;

// The run of deployment-user-create and deployment-user-password: two or
// three positional arguments, the password from the third one or from the
// two questions of AskNewPassword (before any request), then `request` for the
// user of the second one, reported as StartDeploymentTask does.
kit::Status StartUserPasswordTask(CommandContext& context, const kit::cli::Invocation& invocation,
                                  UserPasswordRequest request, std::string_view launchMessage);

}  // namespace qst::commands
