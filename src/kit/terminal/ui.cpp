/*
 * Routes a command's interactive and human-readable output. UI holds the input, output and error
 * streams plus an optional environment. Prompts, messages and tables go through Writer(), which
 * switches to the error stream when json_ is set, so standard output carries only document text.
 * Document and DocumentWriter always use standard output. The Ask and Confirm helpers build
 * single-answer prompts with NoLoop, so a bad answer comes back as an error instead of a repeat.
 */
#include "kit/terminal/ui.hpp"

#include <ostream>

#include "kit/core/environment.hpp"
#include "kit/i18n/i18n.hpp"
#include "kit/terminal/color.hpp"
#include "kit/terminal/visible.hpp"

namespace kit::terminal {

// Without a separate error stream, err_ is the output stream.
UI::UI(std::istream& in, std::ostream& out, kit::Environment* terminal, std::ostream* err)
    : in_(in), out_(out), err_(err != nullptr ? *err : out), terminal_(terminal) {}

terminal::Prompt UI::Prompt(std::string message, PromptOptions options) {
  // Prompts write through Writer, so in JSON mode questions stay off the document stream.
  return terminal::Prompt(std::move(message), {}, std::move(options), in_, Writer(), terminal_);
}

terminal::Prompt UI::ChoicesPrompt(std::string message, std::vector<std::string> choices,
                                   PromptOptions options) {
  return terminal::Prompt(std::move(message), std::move(choices), std::move(options), in_, Writer(),
                          terminal_);
}

kit::Result<std::string> UI::Ask(std::string message) {
  std::string answer;
  PromptOptions options;
  options.HideDefault = true;
  options.NoLoop = true;
  // An empty answer is accepted and returns an empty string.
  KIT_TRY(Prompt(std::move(message), std::move(options)).Resolve(&answer));
  return answer;
}

kit::Result<std::string> UI::AskForPassword(std::string message) {
  std::string answer;
  PromptOptions options;
  options.HideInput = true;
  options.HideDefault = true;
  options.NoLoop = true;
  KIT_TRY(Prompt(std::move(message), std::move(options)).Resolve(&answer));
  return answer;
}

kit::Result<bool> UI::Confirm(std::string message) {
  return ConfirmWithDefault(false, std::move(message));
}

kit::Result<bool> UI::ConfirmWithDefault(bool defaultValue, std::string message) {
  // The default is kept on an empty answer because the prompt is not Required. HideDefault drops
  // the [Y/n] hint.
  bool answer = defaultValue;
  PromptOptions options;
  options.HideDefault = true;
  options.NoLoop = true;
  KIT_TRY(Prompt(std::move(message), std::move(options)).Resolve(&answer));
  return answer;
}

kit::Result<int> UI::SelectOne(std::vector<std::string> choices, std::string message) {
  std::string answer;
  PromptOptions options;
  options.HideDefault = true;
  // choices is copied into the prompt because it is needed again below. The first equal choice
  // gives the index, and -1 comes back when an empty answer left the text matching no choice.
  KIT_TRY(ChoicesPrompt(std::move(message), choices, std::move(options)).Resolve(&answer));
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (choices[i] == answer) return static_cast<int>(i);
  }
  return -1;
}

void UI::Say(std::string_view text) {
  // Messages quote service text: control characters are shown, not obeyed.
  std::ostream& out = Writer();
  // Visible shows control characters in the text as escapes instead of sending them to the
  // terminal.
  out << Visible(text) << '\n';
  out.flush();
}

void UI::Warn(std::string_view text) {
  Say(ColorizeBold(text, WarningColor));
}

void UI::Ok() {
  Say(ColorizeBold(kit::i18n::T("OK"), SuccessColor));
}

// Writes three lines: the coloured FAILED, the text, and a blank line.
void UI::Failed(std::string_view text) {
  Say(ColorizeBold(kit::i18n::T("FAILED"), FailureColor));
  Say(text);
  Say("");
}

std::unique_ptr<terminal::Table> UI::Table(std::vector<std::string> headers) {
  return NewTable(Writer(), std::move(headers));
}

std::ostream& UI::Writer() {
  return json_ ? err_ : out_;
}

void UI::Document(std::string_view text) {
  out_ << text << '\n';
  out_.flush();
}

std::ostream& UI::DocumentWriter() {
  return out_;
}

// Flushing standard output first keeps earlier output ahead of the note when both streams share a
// terminal.
void UI::Note(std::string_view text) {
  // Whatever went to standard output so far comes first.
  out_.flush();
  err_ << text << '\n';
  err_.flush();
}

// With no environment, input never counts as a terminal, so hidden reads become plain ones.
std::unique_ptr<UI> NewUI(std::istream& in, std::ostream& out, std::ostream* err) {
  return std::make_unique<UI>(in, out, nullptr, err);
}

std::unique_ptr<UI> NewStdUI(kit::Environment& env) {
  return std::make_unique<UI>(env.In(), env.Out(), &env, &env.Err());
}

}  // namespace kit::terminal
