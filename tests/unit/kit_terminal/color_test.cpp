/*
 * Tests the colour switch and the helpers that depend on it. ColorsEnabled decides from
 * environment variables, the stored setting and whether standard output is a terminal.
 * InitColorSupport applies that decision to the state that Colorize and ColorizeBold read, and
 * Decolorize strips the sequences back out.
 */
#include "kit/terminal/color.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "kit/core/fake_environment.hpp"
#include "terminal_test_support.hpp"

namespace kit::terminal {
namespace {

// norvale and stratos are the two colour variables, consulted in that order. An unset optional
// leaves its variable out of the fake environment, while an empty string sets it to empty.
struct ColorCase {
  std::optional<std::string> norvale;
  std::optional<std::string> stratos;
  std::string setting;
  bool terminal;
  bool expected;
  std::optional<std::string> noColor{};
  std::optional<std::string> term{};
};

TEST(ColorsEnabled, DecidesFromEnvironmentPairSettingAndTerminal) {
  // The cases set this order. The first non-empty colour variable decides if it is exactly "true"
  // or "false"; "TRUE" and "yes" fall through. Next, a non-empty NO_COLOR or TERM=dumb turns
  // colour off. Then a setting of "true" or "false" decides, and any other setting leaves the
  // choice to the terminal check.
  const std::vector<ColorCase> cases = {
      {std::nullopt, std::nullopt, "", false, false},
      {std::nullopt, std::nullopt, "", true, true},
      {std::nullopt, std::nullopt, "true", false, true},
      {std::nullopt, std::nullopt, "false", true, false},
      {std::nullopt, std::nullopt, "yes", false, false},
      {"false", std::nullopt, "true", true, false},
      {std::nullopt, "true", "", false, true},
      {std::nullopt, "true", "false", false, true},
      {"true", "false", "false", false, true},
      {"", "false", "true", true, false},  // the first non-empty value counts
      {"TRUE", std::nullopt, "", false, false},
      {"yes", std::nullopt, "false", true, false},
      {"no", std::nullopt, "", true, true},
      // NO_COLOR (non-empty) and TERM=dumb switch colour off; only the host's
      // colour variable set to "true" turns it back on.
      {std::nullopt, std::nullopt, "", true, false, "1"},
      {std::nullopt, std::nullopt, "true", true, false, "yes"},
      {std::nullopt, std::nullopt, "", true, true, ""},
      {std::nullopt, std::nullopt, "", true, false, std::nullopt, "dumb"},
      {std::nullopt, std::nullopt, "true", false, false, std::nullopt, "dumb"},
      {std::nullopt, std::nullopt, "", true, true, std::nullopt, "xterm-256color"},
      {"true", std::nullopt, "", false, true, "1", "dumb"},
      {std::nullopt, "true", "false", false, true, "1"},
      {"yes", std::nullopt, "", true, false, "1"},
  };
  // The loop changes the stored setting and the shared colour state, so restore is held across all
  // of it.
  ScopedColorSetting restore;
  for (const auto& c : cases) {
    FakeEnvironment env;
    if (c.norvale) env.variables["NORVALECLOUD_COLOR"] = *c.norvale;
    if (c.stratos) env.variables["STRATOS_COLOR"] = *c.stratos;
    if (c.noColor) env.variables["NO_COLOR"] = *c.noColor;
    if (c.term) env.variables["TERM"] = *c.term;
    env.terminal[static_cast<int>(StdStream::Out)] = c.terminal;
    SetColorSetting(c.setting);
    EXPECT_EQ(ColorsEnabled(env), c.expected)
        << "NORVALECLOUD_COLOR=" << c.norvale.value_or("<unset>")
        << " STRATOS_COLOR=" << c.stratos.value_or("<unset>") << " setting=" << c.setting
        << " terminal=" << c.terminal << " NO_COLOR=" << c.noColor.value_or("<unset>")
        << " TERM=" << c.term.value_or("<unset>");
    // Applies the same environment to the shared colour state, so the colorizing result must agree
    // with ColorsEnabled.
    InitColorSupport(env);
    EXPECT_EQ(ColorizeBold("x", SuccessColor) != "x", c.expected);
  }
}

TEST(Colorize, WrapsTextInSgrSequencesOnlyWhenColourIsOn) {
  ScopedColors on(true);
  // Bold puts "1;" before the colour number, and every coloured run ends with a reset sequence. A
  // plain integer such as 33 also works as a colour.
  EXPECT_EQ(ColorizeBold("OK", SuccessColor), "\x1b[1;32mOK\x1b[0m");
  EXPECT_EQ(ColorizeBold("Database Type:  x", 33), "\x1b[1;33mDatabase Type:  x\x1b[0m");
  EXPECT_EQ(Colorize("name", EntityNameColor), "\x1b[36mname\x1b[0m");
  ScopedColors off(false);
  EXPECT_EQ(ColorizeBold("OK", SuccessColor), "OK");
  EXPECT_EQ(Colorize("name", EntityNameColor), "name");
}

TEST(Decolorize, RemovesOnlyColourSequences) {
  // Only sequences with at most two parameters of one or two digits are removed, with the final
  // letters m, K or '|' shown here. Three-digit or three-part codes and a bracket without ESC are
  // left alone, and multibyte UTF-8 around a sequence survives.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\x1b[1;32mOK\x1b[0m", "OK"},
      {"a\x1b[mb\x1b[Kc", "abc"},
      {"\x1b[31;1|x", "x"},
      {"plain [1;32m text", "plain [1;32m text"},
      {"\x1b[123mx", "\x1b[123mx"},
      {"\x1b[38;5;208mx", "\x1b[38;5;208mx"},
      {"\x1b[1;2;3mx", "\x1b[1;2;3mx"},
      {"\xe4\xb8\xad\x1b[36m\xe6\x96\x87\x1b[0m", "\xe4\xb8\xad\xe6\x96\x87"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(Decolorize(input), expected) << input;
}

}  // namespace
}  // namespace kit::terminal
