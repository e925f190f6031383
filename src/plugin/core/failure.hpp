// How a failed run is shown. Commands never print their own failures: they
// return the error with how it is to be shown (kit::Error::Shown) and
// ShowFailure prints it, in every style, with or without JSON output (the UI
// sends all but the JSON document to standard error).
#pragma once

#include <string>
#include <string_view>

#include "kit/core/result.hpp"

namespace kit::terminal {
class UI;
}

namespace qst {

// The line that follows a service's 401 answer.
inline constexpr std::string_view kLogInAgain = "Log in again with 'norvalecloud login'.";

// The error's message, followed on its own line by kLogInAgain when a service
// answered 401 (the stored token was refused).
std::string FailureText(const kit::Error& error);

// Prints the failure as error.shown says, then its note (when it has one) on
// standard error. `help` is the command's help, printed after a usage error.
void ShowFailure(kit::terminal::UI& ui, const kit::Error& error, std::string_view help = {});

// The "printed" failure style of a command's main service call: the message
// alone as one line.
inline tl::unexpected<kit::Error> FailPrinted(kit::Error error) {
  return kit::Fail(std::move(error), kit::Error::Shown::Printed);
}

// As FailPrinted, then "FAILED" with an empty message.
inline tl::unexpected<kit::Error> FailPrintedThenFailed(kit::Error error) {
  return kit::Fail(std::move(error), kit::Error::Shown::PrintedThenFailed);
}

}  // namespace qst
