/*
 * Tests prompts over scripted input. Scripted joins a UI to string streams, so input is never a
 * terminal: hidden answers are read as plain lines and trimmed. Each answer read is written back
 * into the transcript, a hidden one only as a line break. Resolve writes the parsed answer into a
 * bool, string, integer or floating destination and asks again after a bad answer unless NoLoop is
 * set. On failure, or on an empty optional answer, it leaves the destination unchanged.
 */
#include "kit/terminal/prompt.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <ext/stdio_filebuf.h>

#include <istream>
#include <sstream>

#include "kit/terminal/line_reader.hpp"
#include "kit/terminal/ui.hpp"
#include "terminal_test_support.hpp"

namespace kit::terminal {
namespace {

// A UI over scripted input; its input is not a terminal.
struct Scripted {
  explicit Scripted(std::string input) : in(std::move(input)) {}
  std::istringstream in;
  std::ostringstream out;
  // ui is declared after in and out, so it is built from streams that already exist.
  UI ui{in, out};
};

// Flags are positional in PromptOptions order, and most tests only need Required.
PromptOptions options(bool required, bool hideInput = false, bool hideDefault = false,
                      bool noLoop = false) {
  PromptOptions o;
  o.Required = required;
  o.HideInput = hideInput;
  o.HideDefault = hideDefault;
  o.NoLoop = noLoop;
  return o;
}

TEST(Prompt, RequiredHiddenPromptFromPipeAsksAgainOnEmptyAndTrims) {
  ScopedColors off(false);
  // The empty first line is refused because the prompt is required, and the second line loses its
  // spaces, tab and carriage return. The label already ends with '>', yet the prompt mark is still
  // added.
  Scripted s("\n  s3cret \t\r\n");
  std::string password;
  ASSERT_TRUE(s.ui.Prompt("User Password>", options(true, true)).Resolve(&password));
  EXPECT_EQ(password, "s3cret");
  EXPECT_EQ(s.out.str(), "User Password>> \nPlease enter value.\nUser Password>> \n");
}

TEST(Prompt, ColoursPromptMarkAndErrorLine) {
  ScopedColors on(true);
  Scripted s("\nx\n");
  std::string answer;
  ASSERT_TRUE(s.ui.Prompt("Name", options(true)).Resolve(&answer));
  // The prompt mark is bold cyan and the refusal bold red, in the same SGR form Colorize uses.
  EXPECT_EQ(s.out.str(),
            "Name\x1b[1;36m>\x1b[0m \n"
            "\x1b[1;31mPlease enter value.\x1b[0m\n"
            "Name\x1b[1;36m>\x1b[0m x\n");
}

TEST(Prompt, EndOfInputIsAReadError) {
  ScopedColors off(false);
  // A line without a final newline counts as end of input, just like empty input, and the question
  // is asked once before failing.
  for (const std::string input : {"", "partial"}) {
    Scripted s(input);
    std::string password = "unchanged";
    auto status = s.ui.Prompt("Database Password>", options(true, true)).Resolve(&password);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message, "Could not read from input: EOF");
    EXPECT_EQ(password, "unchanged");
    EXPECT_EQ(s.out.str(), "Database Password>> \n");
  }
}

TEST(Prompt, UIQuestionsReturnReadErrors) {
  Scripted s("");
  auto password = s.ui.AskForPassword("User Password>");
  ASSERT_FALSE(password);
  EXPECT_EQ(password.error().message, "Could not read from input: EOF");
  EXPECT_FALSE(s.ui.Ask("Name"));
  EXPECT_FALSE(s.ui.Confirm("Sure"));
  EXPECT_FALSE(s.ui.SelectOne({"a"}, "Pick"));
}

TEST(Prompt, QuestionShowsCurrentValueUnlessHiddenOrRequired) {
  ScopedColors off(false);
  struct Case {
    Destination destination;
    PromptOptions options;
    std::string question;
  };
  bool yes = true;
  bool no = false;
  std::string text = "bob";
  std::string empty;
  int number = -5;
  std::uint64_t count = 7;
  double ratio = 1e6;
  double small = 0.25;
  // An optional bool shows its current value as the capital letter, a required one plain [y/n].
  // Strings and numbers appear in parentheses, even an empty string. Required or HideDefault omit
  // the value, and 1e6 prints as "1e+06".
  const std::vector<Case> cases = {
      {&yes, options(false), "Q [Y/n]"},     {&no, options(false), "Q [y/N]"},
      {&yes, options(true), "Q [y/n]"},      {&yes, options(false, false, true), "Q"},
      {&text, options(false), "Q (bob)"},    {&empty, options(false), "Q ()"},
      {&text, options(true), "Q"},           {&text, options(false, false, true), "Q"},
      {&number, options(false), "Q (-5)"},   {&count, options(false), "Q (7)"},
      {&ratio, options(false), "Q (1e+06)"}, {&small, options(false), "Q (0.25)"},
  };
  for (const auto& c : cases) {
    Scripted s("\n");
    (void)s.ui.Prompt("Q", c.options).Resolve(c.destination);
    // Everything before the first '>' is the question. The empty answer then keeps each optional
    // value, which is checked after the loop.
    EXPECT_EQ(s.out.str().substr(0, s.out.str().find('>')), c.question);
  }
  EXPECT_EQ(yes, true);
  EXPECT_EQ(text, "bob");
  EXPECT_EQ(number, -5);
}

TEST(Prompt, ConvertsAnswersByDestinationKind) {
  bool flag = false;
  // Yes/no matching ignores case.
  Scripted yes("YES\n");
  ASSERT_TRUE(yes.ui.Prompt("Continue", options(false)).Resolve(&flag));
  EXPECT_TRUE(flag);
  EXPECT_EQ(yes.out.str(), "Continue [y/N]> YES\n");

  std::int64_t big = 0;
  // The extreme values of both 64-bit types parse without overflow.
  Scripted signedInput("-9223372036854775808\n");
  ASSERT_TRUE(signedInput.ui.Prompt("N", options(true)).Resolve(&big));
  EXPECT_EQ(big, INT64_MIN);

  std::uint64_t unsignedValue = 0;
  Scripted unsignedInput("18446744073709551615\n");
  ASSERT_TRUE(unsignedInput.ui.Prompt("N", options(true)).Resolve(&unsignedValue));
  EXPECT_EQ(unsignedValue, UINT64_MAX);

  double value = 0;
  Scripted floatInput("-2.5e3\n");
  ASSERT_TRUE(floatInput.ui.Prompt("F", options(true)).Resolve(&value));
  EXPECT_EQ(value, -2500.0);
}

TEST(Prompt, BadAnswersSayWhyAndAskAgain) {
  ScopedColors off(false);
  struct Case {
    std::string input;
    Destination destination;
    std::string transcript;
  };
  int number = 0;
  unsigned small = 0;
  std::int64_t wide = 0;
  double ratio = 0;
  bool flag = false;
  // Unsigned destinations reject both signs, while signed ones accept a single '+' but not "+-".
  // Values too large for the destination are refused, and each kind has its own retry message. An
  // empty required answer gets "Please enter value."
  const std::vector<Case> cases = {
      {"abc\n1\n", &number, "Q> abc\nPlease enter a valid number.\nQ> 1\n"},
      {"-1\n1\n", &small, "Q> -1\nPlease enter a valid number.\nQ> 1\n"},
      {"+1\n1\n", &small, "Q> +1\nPlease enter a valid number.\nQ> 1\n"},
      {"+-1\n+1\n", &number, "Q> +-1\nPlease enter a valid number.\nQ> +1\n"},
      {"4294967296\n1\n", &small, "Q> 4294967296\nPlease enter a valid number.\nQ> 1\n"},
      {"9223372036854775808\n1\n", &wide,
       "Q> 9223372036854775808\nPlease enter a valid number.\nQ> 1\n"},
      {"1.5x\n1\n", &ratio, "Q> 1.5x\nPlease enter a valid floating number.\nQ> 1\n"},
      {"maybe\ny\n", &flag, "Q [y/n]> maybe\nPlease enter 'y', 'n', 'yes' or 'no'.\nQ [y/n]> y\n"},
      {"\ny\n", &flag, "Q [y/n]> \nPlease enter value.\nQ [y/n]> y\n"},
  };
  for (const auto& c : cases) {
    Scripted s(c.input);
    ASSERT_TRUE(s.ui.Prompt("Q", options(true)).Resolve(c.destination)) << c.input;
    EXPECT_EQ(s.out.str(), c.transcript);
  }
  EXPECT_EQ(number, 1);
  EXPECT_EQ(small, 1u);
  EXPECT_EQ(wide, 1);
  EXPECT_EQ(ratio, 1.0);
  EXPECT_TRUE(flag);
}

TEST(Prompt, NoLoopReturnsTheFirstError) {
  int number = 3;
  Scripted s("x\n");
  // With NoLoop the first parse error is returned as it is, and the destination keeps 3.
  auto status = s.ui.Prompt("N", options(false, false, false, true)).Resolve(&number);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message, "input is not a number");
  EXPECT_EQ(number, 3);

  std::string text = "keep";
  Scripted empty("\n");
  // An empty answer fails only when required. The optional prompt succeeds and keeps "keep".
  ASSERT_FALSE(empty.ui.Prompt("T", options(true, false, false, true)).Resolve(&text));
  Scripted optional("\n");
  ASSERT_TRUE(optional.ui.Prompt("T", options(false, false, false, true)).Resolve(&text));
  EXPECT_EQ(text, "keep");
}

TEST(Prompt, ValidateFuncRefusalIsShownInItsOwnWords) {
  ScopedColors off(false);
  Scripted s("short\nlong enough\n");
  PromptOptions o = options(true);
  // The function's own message takes the place of the generic retry text.
  o.ValidateFunc = [](const std::string& answer) -> kit::Status {
    if (answer.size() < 8) return kit::Fail("too short");
    return {};
  };
  std::string answer;
  ASSERT_TRUE(s.ui.Prompt("P", o).Resolve(&answer));
  EXPECT_EQ(answer, "long enough");
  EXPECT_EQ(s.out.str(), "P> short\ntoo short\nP> long enough\n");
}

TEST(ChoicePrompt, NumbersChoicesAndAsksAgainOutOfRange) {
  ScopedColors off(false);
  Scripted s("4\nx\n2\n");
  std::string choice = "c";
  // The default in parentheses is the 1-based position of the current value, so "c" shows 3. Both
  // 4 and "x" get the same range message, and the whole list is shown again before each retry.
  ASSERT_TRUE(s.ui.ChoicesPrompt("Pick", {"a", "b", "c"}).Resolve(&choice));
  EXPECT_EQ(choice, "b");
  const std::string question = "Pick\n1. a\n2. b\n3. c\nEnter a number (3)> ";
  const std::string retry = "Please enter a number between 1 to 3.\n";
  EXPECT_EQ(s.out.str(), question + "4\n" + retry + question + "x\n" + retry + question + "2\n");
}

TEST(ChoicePrompt, DefaultMarkAndErrors) {
  ScopedColors off(false);
  std::string none = "z";
  Scripted optional("\n");
  // "z" is not in the list, so no default is shown and the empty answer keeps "z".
  ASSERT_TRUE(optional.ui.ChoicesPrompt("P", {"a", "a"}).Resolve(&none));
  EXPECT_EQ(none, "z");
  EXPECT_EQ(optional.out.str(), "P\n1. a\n2. a\nEnter a number ()> \n");

  std::string last = "a";
  Scripted duplicate("0\n");
  // With "a" listed twice the default shown is 2, so the later match wins. 0 is out of range, and
  // NoLoop returns that error.
  auto status = duplicate.ui.ChoicesPrompt("P", {"a", "a"}, options(false, false, false, true))
                    .Resolve(&last);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message, "input is out of range");
  EXPECT_NE(duplicate.out.str().find("Enter a number (2)> "), std::string::npos);

  bool flag = false;
  Scripted wrongKind("1\n");
  // A bool cannot receive a choice. The error names the label and the type, and nothing is
  // written, so the check comes before the question.
  auto kind = wrongKind.ui.ChoicesPrompt("P", {"a"}).Resolve(&flag);
  ASSERT_FALSE(kind);
  EXPECT_EQ(kind.error().message, "P (unsupported destination type: bool*)");
  EXPECT_EQ(wrongKind.out.str(), "");

  std::string* nothing = nullptr;
  // A null destination fails with its own message, again prefixed by the label.
  EXPECT_EQ(wrongKind.ui.Prompt("P").Resolve(nothing).error().message,
            "P (invalid destination: nil)");
}

TEST(SelectOne, ReturnsPositionOfChosenEntry) {
  ScopedColors off(false);
  Scripted s("9\n2\n");
  // The answer is 1-based but SelectOne returns the 0-based position: after "9" is refused, "2"
  // gives 1.
  auto position = s.ui.SelectOne({"us-south", "eu-de", "jp-tok"}, "Region");
  ASSERT_TRUE(position);
  EXPECT_EQ(*position, 1);
  EXPECT_NE(s.out.str().find("Please enter a number between 1 to 3.\n"), std::string::npos);

  Scripted empty("\n");
  // An empty answer returns -1 in place of a position.
  EXPECT_EQ(empty.ui.SelectOne({"a"}, "Region").value(), -1);
}

TEST(UIQuestions, ConfirmAndAsk) {
  Scripted s("n\n\n  answer here  \n");
  // ConfirmWithDefault shows no [y/n] mark. "n" gives false, and the empty answer gives the
  // default true. Ask then trims its answer.
  EXPECT_EQ(s.ui.ConfirmWithDefault(true, "Delete?").value(), false);
  EXPECT_EQ(s.ui.ConfirmWithDefault(true, "Delete?").value(), true);
  EXPECT_EQ(s.ui.Ask("Name").value(), "answer here");
  EXPECT_EQ(s.out.str(), "Delete?> n\nDelete?> \nName> answer here\n");
  Scripted bad("maybe\n");
  // Confirm does not ask again, so a bad answer becomes the returned error.
  EXPECT_EQ(bad.ui.Confirm("Sure").error().message, "input must be 'y', 'n', 'yes' or 'no'");
}

TEST(ReadPlainLine, KeepsBytesAndTrimsUnicodeSpace) {
  std::istringstream in(
      "\xc2\xa0 p\xc3\xa4ss w\xc3\xa0\xe3\x80\x80\r\n"  // NBSP, ideographic space
      "\xe2\x80\x83x\xe2\x80\xa9\n");                   // em space, paragraph separator
  // Unicode spaces are trimmed from both ends along with the carriage return, while bytes inside
  // the line, including the inner space, are kept.
  EXPECT_EQ(ReadPlainLine(in).value(), "p\xc3\xa4ss w\xc3\xa0");
  EXPECT_EQ(ReadPlainLine(in).value(), "x");
  EXPECT_EQ(ReadPlainLine(in).error().message, "EOF");
  EXPECT_EQ(TrimSpace(" \t "), "");
}

TEST(ReadPlainLine, AFailedReadGivesTheSystemsReason) {
  // As the standard input's buffer fails a read(2) that fails: errno set, and
  // an exception the stream turns into its bad state.
  struct FailingRead : std::streambuf {
    // Sets errno and then throws; istream catches the exception from its buffer and puts itself in
    // the bad state.
    int_type underflow() override {
      errno = EBADF;
      throw std::ios_base::failure("basic_filebuf::underflow error reading the file");
    }
  } failing;
  std::istream in(&failing);
  auto line = ReadPlainLine(in);
  ASSERT_FALSE(line);
  // The reason comes from errno, not from the exception's text, and the message names standard
  // input by its device path.
  EXPECT_EQ(line.error().message, "read /dev/stdin: bad file descriptor");
}

}  // namespace
}  // namespace kit::terminal
