#include "plugin/core/failure.hpp"

#include "kit/terminal/ui.hpp"
#include "plugin/core/command.hpp"

namespace qst {

std::string FailureText(const kit::Error& error) {
  if (error.kind == kit::Error::Kind::Http && error.status == 401) {
    return error.message + "\n" + std::string(kLogInAgain);
  }
  return error.message;
}

void ShowNote(kit::terminal::UI& ui, const kit::Error& error) {
  if (!error.note.empty()) ui.Note(error.note);
}

tl::unexpected<kit::Error> ReportPrinted(kit::terminal::UI& ui, const kit::Error& error) {
  ui.Say(FailureText(error));
  ShowNote(ui, error);
  return AlreadyReported();
}

}  // namespace qst
