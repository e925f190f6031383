/*
 * Turns a question into an answer stored in the caller's variable. A Prompt writes the question
 * with its current value as a hint, then reads a line through readAnswer, either hidden on a
 * terminal or plain from the stream. It runs the optional validator and converts the text into
 * whichever pointer the Destination variant holds. Bad answers print a retry message and loop
 * unless NoLoop is set. Choice prompts list numbered options, parse the answer as a 1-based index
 * and store the chosen text; FormatFloatValue gives the shortest decimal form used to show a
 * double.
 */
#include "kit/terminal/prompt.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <istream>
#include <limits>
#include <ostream>
#include <type_traits>

#include "kit/core/environment.hpp"
#include "kit/i18n/i18n.hpp"
#include "kit/terminal/color.hpp"
#include "kit/terminal/line_reader.hpp"

namespace kit::terminal {
namespace {

// Every alternative of Destination has a branch here; the text names the pointer kind in the error
// a choice prompt returns for a non-text destination.
template <class T>
constexpr std::string_view typeName() {
  if constexpr (std::is_same_v<T, std::string>) return "std::string*";
  if constexpr (std::is_same_v<T, bool>) return "bool*";
  if constexpr (std::is_same_v<T, int>) return "int*";
  if constexpr (std::is_same_v<T, std::int64_t>) return "int64_t*";
  if constexpr (std::is_same_v<T, unsigned>) return "unsigned*";
  if constexpr (std::is_same_v<T, std::uint64_t>) return "uint64_t*";
  if constexpr (std::is_same_v<T, double>) return "double*";
}

// True when the held pointer is null, whatever its type.
bool isNull(const Destination& destination) {
  return std::visit([](auto* pointer) { return pointer == nullptr; }, destination);
}

// Only ASCII letters are lowered, so "YES" matches "yes" while bytes of other characters pass
// unchanged.
std::string toLower(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return lowered;
}

// Decimal integer, the whole text, within the range of T; signed kinds take an
// optional "+" or "-" sign, unsigned kinds none.
template <class T>
bool parseInteger(std::string_view text, T& value) {
  // An empty text is refused before front() is read.
  if (text.empty()) return false;
  if constexpr (std::is_signed_v<T>) {
    // from_chars accepts a leading '-' but not '+', so '+' is stripped by hand: "+42" becomes
    // "42". "+-5" is refused, because from_chars would otherwise take the '-'.
    if (text.front() == '+') {
      text.remove_prefix(1);
      if (text.empty() || text.front() == '-') return false;
    }
  } else {
    // Unsigned kinds accept digits only, so "-3" and "+3" are both refused before parsing.
    if (text.front() == '+' || text.front() == '-') return false;
  }
  // from_chars fails with result_out_of_range outside T's range, and the end check refuses
  // trailing text, so "12a" and "99999999999" for int both fail.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  return error == std::errc() && end == text.data() + text.size();
}

// Uses the same '+' handling as parseInteger; a lone "+" is emptied and then refused by the empty
// check below.
bool parseFloat(std::string_view text, double& value) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return false;
  }
  if (text.empty()) return false;
  // The general format reads forms such as "1.5", "1e3" and the inf/nan spellings that from_chars
  // accepts.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// Each kind is parsed into a local first, so a refused answer leaves the target untouched.
kit::Status convert(const std::string& answer, Destination destination) {
  return std::visit(
      [&](auto* target) -> kit::Status {
        using T = std::remove_pointer_t<decltype(target)>;
        if constexpr (std::is_same_v<T, std::string>) {
          *target = answer;
        } else if constexpr (std::is_same_v<T, bool>) {
          const std::string lowered = toLower(answer);
          if (lowered == "y" || lowered == "yes") {
            *target = true;
          } else if (lowered == "n" || lowered == "no") {
            *target = false;
          } else {
            return kit::Fail(std::string(kInputNotBool));
          }
        } else if constexpr (std::is_same_v<T, double>) {
          double value = 0;
          if (!parseFloat(answer, value)) return kit::Fail(std::string(kInputNotFloat));
          *target = value;
        } else {
          T value{};
          if (!parseInteger(answer, value)) return kit::Fail(std::string(kInputNotNumber));
          *target = value;
        }
        return {};
      },
      destination);
}

// Supplies the default shown in parentheses, for example an int 5 as "5" or a double 0.1 as "0.1".
std::string currentValueText(const Destination& destination) {
  return std::visit(
      [](auto* target) -> std::string {
        using T = std::remove_pointer_t<decltype(target)>;
        if constexpr (std::is_same_v<T, std::string>) {
          return *target;
        } else if constexpr (std::is_same_v<T, bool>) {
          return *target ? "true" : "false";
        } else if constexpr (std::is_same_v<T, double>) {
          return FormatFloatValue(*target);
        } else {
          return std::to_string(*target);
        }
      },
      destination);
}

// The catalogue message shown before asking again after a module error, or the
// error's own text for any other error.
std::string retryMessage(const kit::Error& error) {
  // Errors built from the module's constants get a catalogue text from i18n::T; validator errors
  // keep their own message.
  if (error.message == kInputEmpty) return kit::i18n::T("Please enter value.");
  if (error.message == kInputNotNumber) return kit::i18n::T("Please enter a valid number.");
  if (error.message == kInputNotFloat) {
    return kit::i18n::T("Please enter a valid floating number.");
  }
  if (error.message == kInputNotBool) {
    return kit::i18n::T("Please enter 'y', 'n', 'yes' or 'no'.");
  }
  return error.message;
}

}  // namespace

std::string FormatFloatValue(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  // The shortest digits that read back as the same number, written in
  // exponent form when the decimal exponent is below -4 or 6 and above.
  std::array<char, 64> buffer{};
  // Scientific format without a precision gives the shortest digits that round-trip, for example
  // 1234.5 as "1.2345e+03".
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::scientific);
  std::string_view scientific(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  const bool negative = scientific.front() == '-';
  if (negative) scientific.remove_prefix(1);
  const auto ePos = scientific.find('e');
  std::string digits;
  for (char c : scientific.substr(0, ePos)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  // from_chars does not take '+', so it is skipped before the exponent is parsed; in the example
  // the exponent is 3 and the digits are "12345".
  std::from_chars(scientific.data() + ePos + 1 + (scientific[ePos + 1] == '+' ? 1 : 0),
                  scientific.data() + scientific.size(), exponent);
  std::string out = negative ? "-" : "";
  // 0.00001 gives digits "1" and exponent -5, written as "1e-05"; a single-digit exponent is
  // padded to two digits.
  if (exponent < -4 || exponent >= 6) {
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += exponent < 0 ? "e-" : "e+";
    const int magnitude = std::abs(exponent);
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
    return out;
  }
  // For 1234.5, pointAt is 4, giving "1234.5". For 0.001, pointAt is -2, giving "0." + "00" + "1".
  // For 100, the digits "1" are padded to "100". Zero comes out as "0".
  const int pointAt = exponent + 1;  // digits before the decimal point
  if (pointAt <= 0) {
    out += "0." + std::string(static_cast<std::size_t>(-pointAt), '0') + digits;
  } else if (static_cast<std::size_t>(pointAt) >= digits.size()) {
    out += digits + std::string(static_cast<std::size_t>(pointAt) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<std::size_t>(pointAt)) + "." +
           digits.substr(static_cast<std::size_t>(pointAt));
  }
  return out;
}

Prompt::Prompt(std::string message, std::vector<std::string> choices, PromptOptions options,
               std::istream& reader, std::ostream& writer, kit::Environment* terminal)
    : message_(std::move(message)),
      choices_(std::move(choices)),
      options_(std::move(options)),
      reader_(reader),
      writer_(writer),
      terminal_(terminal) {}

kit::Status Prompt::Resolve(Destination destination) {
  if (choices_.empty()) return resolveSingle(destination);
  return resolveChoice(destination);
}

// A prompt without an environment treats its input as not a terminal, so HideInput falls back to a
// plain read.
bool Prompt::inputIsTerminal() const {
  return terminal_ != nullptr && terminal_->IsTerminal(kit::StdStream::In);
}

kit::Result<std::string> Prompt::readAnswer(const std::string& question) {
  writer_ << question << ColorizeBold(">", PromptColor) << ' ';
  writer_.flush();
  const bool onTerminal = inputIsTerminal();
  kit::Result<std::string> answer;
  if (options_.HideInput) {
    // After a stop (Ctrl-Z) and continue, the question is shown once more.
    auto askAgain = [&] {
      writer_ << question << ColorizeBold(">", PromptColor) << ' ';
      writer_.flush();
    };
    answer = onTerminal ? ReadHiddenLine(*terminal_, askAgain) : ReadPlainLine(reader_);
    // An interrupt ends the run at once, nothing more written.
    if (!answer && answer.error().shown == kit::Error::Shown::Interrupted) return answer;
    // The typed line break was not echoed.
    writer_ << '\n';
  } else {
    answer = ReadPlainLine(reader_);
    // A transcript of piped input shows the answer.
    if (!onTerminal) writer_ << (answer ? *answer : std::string()) << '\n';
  }
  writer_.flush();
  // A read failure is wrapped with a translated prefix, for example end of input gives the prefix
  // followed by "EOF".
  if (!answer) {
    return kit::Fail(kit::i18n::T("Could not read from input: ") + answer.error().message,
                     kit::Error::Kind::Io);
  }
  return answer;
}

kit::Status Prompt::resolveSingle(Destination destination) {
  // The null check comes before anything is written.
  if (isNull(destination)) return kit::Fail(message_ + " (invalid destination: nil)");

  std::string question = message_;
  if (!options_.HideDefault) {
    // Bool questions show the default as the capital letter. Required shows plain [y/n], since an
    // empty answer is refused and no default applies.
    if (auto* flag = std::get_if<bool*>(&destination)) {
      question += options_.Required ? " [y/n]" : (**flag ? " [Y/n]" : " [y/N]");
    } else if (!options_.Required) {
      // Other kinds show the current value, as in "Port (8080)". Required questions show none.
      question += " (" + currentValueText(destination) + ")";
    }
  }

  for (;;) {
    KIT_TRY_ASSIGN(auto answer, readAnswer(question));

    kit::Status outcome;
    // An empty answer on an optional question leaves outcome successful and the destination
    // unchanged, which keeps the default.
    if (!answer.empty()) {
      // The validator sees only non-empty answers, and conversion runs only when it succeeds.
      if (options_.ValidateFunc) outcome = options_.ValidateFunc(answer);
      if (outcome) outcome = convert(answer, destination);
    } else if (options_.Required) {
      outcome = kit::Fail(std::string(kInputEmpty));
    }
    if (outcome || options_.NoLoop) return outcome;
    writer_ << ColorizeBold(retryMessage(outcome.error()), FailureColor) << '\n';
  }
}

kit::Status Prompt::resolveChoice(Destination destination) {
  // Only a text destination is accepted. Others fail with a message naming the pointer kind, such
  // as "Pick (unsupported destination type: int*)".
  auto* const* text = std::get_if<std::string*>(&destination);
  if (text == nullptr) {
    const std::string_view name =
        std::visit([](auto* target) { return typeName<std::remove_pointer_t<decltype(target)>>(); },
                   destination);
    return kit::Fail(message_ + " (unsupported destination type: " + std::string(name) + ")");
  }
  if (*text == nullptr) return kit::Fail(message_ + " (invalid destination: nil)");
  std::string& target = **text;

  std::string question = message_;
  for (std::size_t i = 0; i < choices_.size(); ++i) {
    // Choices are numbered from 1, for example "\n1. red\n2. blue".
    question += "\n" + std::to_string(i + 1) + ". " + choices_[i];
  }
  question += kit::i18n::T("\nEnter a number");
  if (!options_.HideDefault && !options_.Required) {
    std::string current;
    // When the current text matches no choice, the parentheses come out empty; with duplicates the
    // last matching number is shown.
    for (std::size_t i = 0; i < choices_.size(); ++i) {
      if (choices_[i] == target) current = std::to_string(i + 1);
    }
    question += " (" + current + ")";
  }

  for (;;) {
    KIT_TRY_ASSIGN(auto answer, readAnswer(question));

    kit::Status outcome;
    // chosen stays 0 on an empty answer, so the check below leaves the target as it was. Parsing
    // as int64 makes "-1" an out-of-range answer rather than not a number.
    std::int64_t chosen = 0;
    if (answer.empty()) {
      if (options_.Required) outcome = kit::Fail(std::string(kInputEmpty));
    } else if (!parseInteger(answer, chosen)) {
      outcome = kit::Fail(std::string(kInputNotNumber));
    } else if (chosen < 1 || chosen > static_cast<std::int64_t>(choices_.size())) {
      outcome = kit::Fail(std::string(kInputOutOfRange));
    }
    if (outcome) {
      if (chosen > 0) target = choices_[static_cast<std::size_t>(chosen - 1)];
      return {};
    }
    if (options_.NoLoop) return outcome;
    // Every choice error gets the same message, naming the number of choices.
    writer_ << ColorizeBold(kit::i18n::T("Please enter a number between 1 to {{.Count}}.",
                                         {{"Count", std::to_string(choices_.size())}}),
                            FailureColor)
            << '\n';
  }
}

// The environment provides the streams and is also passed as the terminal, so hidden input can use
// its descriptor.
Prompt NewPrompt(kit::Environment& env, std::string message, PromptOptions options) {
  return Prompt(std::move(message), {}, std::move(options), env.In(), env.Out(), &env);
}

Prompt NewChoicesPrompt(kit::Environment& env, std::string message,
                        std::vector<std::string> choices, PromptOptions options) {
  return Prompt(std::move(message), std::move(choices), std::move(options), env.In(), env.Out(),
                &env);
}

}  // namespace kit::terminal
