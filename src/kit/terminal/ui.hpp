// The terminal every command writes through: lines, warnings, the status words
// "OK" and "FAILED", aligned tables and prompts. Callers compose their texts
// themselves; nothing written is interpreted as a format.
//
// With JSON output on, standard output carries the command's JSON document
// and nothing else, so that a script can read it whole: every other text of
// the run (messages, status words, tables, prompt questions) goes to standard
// error instead.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/core/result.hpp"
#include "kit/terminal/prompt.hpp"
#include "kit/terminal/table.hpp"

namespace kit {
class Environment;
}

namespace kit::terminal {

class UI {
 public:
  // `terminal`, when given, is the environment whose standard input `in` is;
  // prompts then read hidden answers from its terminal. `err` is standard
  // error (`out` when not given).
  UI(std::istream& in, std::ostream& out, kit::Environment* terminal = nullptr,
     std::ostream* err = nullptr);
  virtual ~UI() = default;

  // Prompts on this terminal (see Prompt).
  virtual terminal::Prompt Prompt(std::string message, PromptOptions options = {});
  virtual terminal::Prompt ChoicesPrompt(std::string message, std::vector<std::string> choices,
                                         PromptOptions options = {});
  // One answer, empty when none is given; a bad or failed read is the error.
  virtual kit::Result<std::string> Ask(std::string message);
  // As Ask, read without echo on a terminal.
  virtual kit::Result<std::string> AskForPassword(std::string message);
  // y/yes or n/no; no answer gives false.
  virtual kit::Result<bool> Confirm(std::string message);
  // y/yes or n/no; no answer gives `defaultValue`.
  virtual kit::Result<bool> ConfirmWithDefault(bool defaultValue, std::string message);
  // Position (from 0) of the chosen entry, -1 when none was chosen. Asks again
  // after a bad answer.
  virtual kit::Result<int> SelectOne(std::vector<std::string> choices, std::string message);

  // The text and a line break, written as they are, but for control
  // characters, which are shown as escapes (see Visible).
  virtual void Say(std::string_view text);
  // The text in the warning colour, as one line.
  virtual void Warn(std::string_view text);
  // "OK" in the success colour, as one line.
  virtual void Ok();
  // "FAILED" in the failure colour, the text, and an empty line.
  virtual void Failed(std::string_view text);
  virtual std::unique_ptr<terminal::Table> Table(std::vector<std::string> headers);
  // Where messages go: standard output, or standard error with JSON output.
  virtual std::ostream& Writer();

  // Switches JSON output on or off (off at first).
  void SetJSONOutput(bool on) { json_ = on; }
  bool JSONOutput() const { return json_; }
  // The run's JSON document and a line break, on standard output.
  virtual void Document(std::string_view text);
  // Standard output, for a document written in parts.
  virtual std::ostream& DocumentWriter();
  // One line on standard error, whatever the output mode.
  virtual void Note(std::string_view text);

 private:
  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  kit::Environment* terminal_;
  bool json_ = false;
};

// A UI reading `in` and writing `out` (and `err`, `out` when not given); its
// input never counts as a terminal.
std::unique_ptr<UI> NewUI(std::istream& in, std::ostream& out, std::ostream* err = nullptr);
// The UI of the environment's standard input, output and error.
std::unique_ptr<UI> NewStdUI(kit::Environment& env);

}  // namespace kit::terminal
