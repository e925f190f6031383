/*
 * Turns a returned error into terminal output according to its Shown style, adding the log-in line
 * after a service's 401 answer.
 */
#include "plugin/core/failure.hpp"

#include <ostream>

#include "kit/terminal/ui.hpp"

namespace qst {

namespace {

constexpr std::string_view kConfigurationError = "configuration error: ";

}  // namespace

std::string FailureText(const kit::Error& error) {
  // Only HTTP errors with status 401 get the extra line; a 401 carried by another kind of error
  // does not.
  if (error.kind == kit::Error::Kind::Http && error.status == 401) {
    return error.message + "\n" + std::string(kLogInAgain);
  }
  return error.message;
}

void ShowFailure(kit::terminal::UI& ui, const kit::Error& error, std::string_view help) {
  using Shown = kit::Error::Shown;
  switch (error.shown) {
    case Shown::Failed:
      ui.Failed(FailureText(error));
      break;
    case Shown::Usage: {
      ui.Failed(FailureText(error));
      auto& out = ui.Writer();
      // The help follows the FAILED line and is flushed at once.
      out << help;
      out.flush();
      break;
    }
    case Shown::Printed:
      ui.Say(FailureText(error));
      break;
    // The note is printed before the final empty FAILED, and the early return skips the note at
    // the end, so the note appears once.
    case Shown::PrintedThenFailed:
      ui.Say(FailureText(error));
      if (!error.note.empty()) ui.Note(error.note);
      ui.Failed("");
      return;
    case Shown::Configuration:
      // A configuration error appears only as a note with this prefix, for example "configuration
      // error: <message>", with no FAILED line.
      ui.Note(std::string(kConfigurationError) + error.message);
      break;
    case Shown::Interrupted:
    // These styles print nothing here, not even the note: they were already reported elsewhere.
    case Shown::Rejected:
    case Shown::UnknownCommand:
      return;
  }
  if (!error.note.empty()) ui.Note(error.note);
}

}  // namespace qst
