// Interactive questions: a Prompt shows a question, reads one answer line
// (without echo when asked to and the input is a terminal), checks and converts
// it into the caller's variable and, on a bad answer, says why and asks again.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kit/core/result.hpp"

namespace kit {
class Environment;
}

namespace kit::terminal {

struct PromptOptions {
  bool Required = false;     // an empty answer is refused
  bool HideInput = false;    // read without echo when the input is a terminal
  bool HideDefault = false;  // the variable's current value is not shown
  bool NoLoop = false;       // a bad answer is returned as an error, not asked again
  // Checks a non-empty answer before conversion; an error refuses it.
  std::function<kit::Status(const std::string&)> ValidateFunc;
};

// The variable an answer goes to. Its value before the call is the default
// shown in the question and kept when an optional question gets no answer.
using Destination =
    std::variant<std::string*, bool*, int*, std::int64_t*, unsigned*, std::uint64_t*, double*>;

// Errors of a prompt with NoLoop; asked again otherwise.
inline constexpr std::string_view kInputEmpty = "input is empty";
inline constexpr std::string_view kInputNotNumber = "input is not a number";
inline constexpr std::string_view kInputNotFloat = "input is not a floating point number";
inline constexpr std::string_view kInputNotBool = "input must be 'y', 'n', 'yes' or 'no'";
inline constexpr std::string_view kInputOutOfRange = "input is out of range";

class Prompt {
 public:
  // `terminal`, when given, is the environment whose standard input `reader`
  // is: its terminal flag and descriptor decide how answers are read.
  Prompt(std::string message, std::vector<std::string> choices, PromptOptions options,
         std::istream& reader, std::ostream& writer, kit::Environment* terminal = nullptr);

  // Asks until an acceptable answer is stored in `destination` (or, with
  // NoLoop, until the first answer). A failed read returns "Could not read from
  // input: " and the cause. With choices the prompt is a numbered choice and
  // accepts only a text destination.
  kit::Status Resolve(Destination destination);

 private:
  kit::Status resolveSingle(Destination destination);
  kit::Status resolveChoice(Destination destination);
  kit::Result<std::string> readAnswer(const std::string& question);
  bool inputIsTerminal() const;

  std::string message_;
  std::vector<std::string> choices_;
  PromptOptions options_;
  std::istream& reader_;
  std::ostream& writer_;
  kit::Environment* terminal_;
};

// A prompt on the environment's standard input and output.
Prompt NewPrompt(kit::Environment& env, std::string message, PromptOptions options = {});
Prompt NewChoicesPrompt(kit::Environment& env, std::string message,
                        std::vector<std::string> choices, PromptOptions options = {});

// The value's default textual form (as shown in a question): booleans as
// true/false, numbers in their shortest decimal form.
std::string FormatFloatValue(double value);

}  // namespace kit::terminal
