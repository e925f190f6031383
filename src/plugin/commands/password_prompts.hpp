// The hidden password questions of the user and connection commands, and the
// run shared by deployment-user-create and deployment-user-password.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "kit/cli/invocation.hpp"
#include "kit/context/plugin_context.hpp"
#include "kit/core/result.hpp"
#include "kit/terminal/ui.hpp"
#include "plugin/api/inventory.hpp"
#include "plugin/api/quillstone.hpp"
#include "plugin/models/records.hpp"

namespace qst::commands {

inline constexpr std::string_view kPasswordsDoNotMatch = "Passwords do not match";

// One required, hidden answer to `question`. A failed read (closed or
// exhausted input) is the error; nothing is left to send.
kit::Result<std::string> AskPassword(kit::terminal::UI& ui, std::string question);

// "User Password>" then "Confirm User Password>"; kPasswordsDoNotMatch when
// the two answers differ in any byte.
kit::Result<std::string> AskNewPassword(kit::terminal::UI& ui);

// The data-service call of a user command: deployment CRN, user name, password.
using UserPasswordCall = std::function<kit::Result<models::TaskWrapper>(
    const api::QuillstoneClient&, std::string_view, std::string_view, std::string_view)>;

// deployment-user-create and deployment-user-password, once the command has
// checked that it has two or three arguments: the password from the
// third argument or the two questions (before any request), the lookup, the
// call and the task launch sequence with `launchMessage`.
kit::Status RunUserPasswordCommand(const kit::cli::Invocation& invocation, kit::terminal::UI& ui,
                                   kit::PluginContext& context,
                                   const api::InventoryClient& inventory,
                                   const UserPasswordCall& call, std::string_view launchMessage);

}  // namespace qst::commands
