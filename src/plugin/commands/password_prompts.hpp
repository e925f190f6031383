// The hidden password questions of the user and connection commands.
#pragma once

#include <string>
#include <string_view>

#include "kit/cli/invocation.hpp"
#include "kit/core/result.hpp"
#include "kit/terminal/ui.hpp"

namespace qst::commands {

inline constexpr std::string_view kPasswordsDoNotMatch = "Passwords do not match";

// One required, hidden answer to `question`. A failed read (closed or
// exhausted input) is the error; nothing is left to send.
kit::Result<std::string> AskPassword(kit::terminal::UI& ui, std::string question);

// "User Password>" then "Confirm User Password>"; kPasswordsDoNotMatch when
// the two answers differ in any byte.
kit::Result<std::string> AskNewPassword(kit::terminal::UI& ui);

// The new password of deployment-user-create and deployment-user-password:
// the third positional argument when there is one, else the two questions of
// AskNewPassword (asked before any request is made).
kit::Result<std::string> NewPasswordArgument(kit::terminal::UI& ui,
                                             const kit::cli::Invocation& invocation);

}  // namespace qst::commands
