/*
 * Tests AskNewPassword through a Terminal helper that feeds a fixed input string to a UI writing
 * into a string stream, with colour off so the prompts compare as plain text.
 */
#include "plugin/commands/password_prompts.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "kit/core/fake_environment.hpp"
#include "kit/terminal/color.hpp"

namespace {

namespace commands = qst::commands;

struct Terminal {
  explicit Terminal(std::string input) : in(std::move(input)) {
    kit::FakeEnvironment env;
    env.variables["NORVALECLOUD_COLOR"] = "false";
    kit::terminal::InitColorSupport(env);
  }
  std::istringstream in;
  std::ostringstream out;
  std::unique_ptr<kit::terminal::UI> ui = kit::terminal::NewUI(in, out);
};

TEST(AskNewPassword, AsksTwiceAndKeepsAMatchingAnswer) {
  // The empty first line prompts again with a notice, " s3cret " loses its surrounding spaces, and
  // the confirmation must match it.
  Terminal t("\n s3cret \ns3cret\n");
  EXPECT_EQ(commands::AskNewPassword(*t.ui).value(), "s3cret");
  EXPECT_EQ(t.out.str(),
            "User Password>> \nPlease enter value.\nUser Password>> \n"
            "Confirm User Password>> \n");
}

// Different answers fail, and so does input that ends before the first or the second answer.
TEST(AskNewPassword, FailsOnMismatchOrUnreadableInput) {
  struct Case {
    const char* input;
    const char* message;
  } cases[] = {
      {"one\ntwo\n", "Passwords do not match"},
      {"one\n", "Could not read from input: EOF"},
      {"", "Could not read from input: EOF"},
  };
  for (const auto& c : cases) {
    Terminal t(c.input);
    auto answer = commands::AskNewPassword(*t.ui);
    ASSERT_FALSE(answer) << c.input;
    EXPECT_EQ(answer.error().message, c.message);
  }
}

}  // namespace
