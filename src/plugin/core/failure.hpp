// How a failed command run is shown, in every failure style: the error's
// message (with what to do after a refused token) and, on standard error, the
// error's note.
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

// The error's note, when it has one, as a line on standard error.
void ShowNote(kit::terminal::UI& ui, const kit::Error& error);

// The "printed" failure style: the error's message alone as one line of the
// UI (no "FAILED"; standard output unless the run prints JSON), its note on
// standard error, then AlreadyReported() so the run still ends as failed
// without further output.
tl::unexpected<kit::Error> ReportPrinted(kit::terminal::UI& ui, const kit::Error& error);

}  // namespace qst
