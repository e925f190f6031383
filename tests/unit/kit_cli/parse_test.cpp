/*
 * Checks the command-line parser with tables of cases. Each command line is parsed against one
 * fixed flag set and a fake environment. The positional arguments, flag values, presence and help
 * state are then compared with the expected ones. The cases cover flags before or after
 * positionals, one- or two-dash forms, short aliases, the `--` terminator, rejected lines with
 * their exact messages, 64-bit integer limits, a default taken from an environment variable, and
 * the help flag.
 */
#include <gtest/gtest.h>

#include "kit/cli/invocation.hpp"
#include "kit/core/fake_environment.hpp"

namespace {

using kit::cli::BoolFlag;
using kit::cli::IntFlag;
using kit::cli::Parse;
using kit::cli::StringFlag;
using Args = std::vector<std::string>;

// Builds a fresh flag set for every parse. A name such as "json, j" gives a long name and an alias
// that read the same value, which is why Bool("j") must equal Bool("json"). The certroot flag also
// carries a default and the name of the environment variable that can replace it.
std::vector<kit::cli::Flag> flags() {
  return {BoolFlag("json, j", "Results as JSON"),
          BoolFlag("start, s", "Starts"),
          StringFlag("user, u", "User id"),
          StringFlag("certroot, c", "Certificate Root", "/default/certs", "CERTROOT"),
          IntFlag("memory, m", "Memory size in MB"),
          IntFlag("disk", "Disk size in MB")};
}

// One accepted command line, with the positionals expected once flags are removed and the expected
// json, start, user and memory values; any flag not given keeps its zero value.
struct Case {
  Args args;
  Args positional;
  bool json;
  bool start;
  std::string user;
  std::int64_t memory;
};

TEST(Parse, FlagsAnywhereAndTheDoubleDashRule) {
  // The cases pin down these rules. A string flag takes the next word even if it is "-x" or "--".
  // Booleans take a value only through "=", so "user" and "pass" after --start stay positional. A
  // repeated integer keeps its last value, giving -3. A `--` met before any positional is dropped
  // and ends flag parsing. After a positional it is kept along with everything after it. A lone
  // "-" and an empty word are plain positionals.
  const Case cases[] = {
      {{"dep", "--json"}, {"dep"}, true, false, "", 0},
      {{"-j", "dep"}, {"dep"}, true, false, "", 0},
      {{"dep", "-json"}, {"dep"}, true, false, "", 0},
      {{"dep", "--j"}, {"dep"}, true, false, "", 0},
      {{"dep", "--json=false"}, {"dep"}, false, false, "", 0},
      {{"dep", "-j=0", "-s=T"}, {"dep"}, false, true, "", 0},
      {{"dep", "--start", "user", "pass"}, {"dep", "user", "pass"}, false, true, "", 0},
      {{"dep", "-u", "bob", "x"}, {"dep", "x"}, false, false, "bob", 0},
      {{"-u=bob", "dep"}, {"dep"}, false, false, "bob", 0},
      {{"--user", "-x", "dep"}, {"dep"}, false, false, "-x", 0},
      {{"--user", "--", "dep"}, {"dep"}, false, false, "--", 0},
      {{"dep", "--memory", "512", "--m=-3"}, {"dep"}, false, false, "", -3},
      {{"dep", "-m", "+7"}, {"dep"}, false, false, "", 7},
      {{"dep", "--start", "--", "-x"}, {"dep", "--", "-x"}, false, true, "", 0},
      {{"--start", "--", "-x", "dep"}, {"-x", "dep"}, false, true, "", 0},
      {{"--", "--json"}, {"--json"}, false, false, "", 0},
      {{"dep", "--", "--", "-j"}, {"dep", "--", "--", "-j"}, false, false, "", 0},
      {{"-", "dep"}, {"-", "dep"}, false, false, "", 0},
      {{"", "dep"}, {"", "dep"}, false, false, "", 0},
      {{}, {}, false, false, "", 0},
  };
  kit::FakeEnvironment env;
  for (const auto& c : cases) {
    // Printing the arguments names the failing case, since every case runs in the same loop.
    const auto label = ::testing::PrintToString(c.args);
    auto parsed = Parse("cmd", flags(), c.args, env);
    // ASSERT ends the loop at the first parse failure and shows the parser's message.
    ASSERT_TRUE(parsed) << label << ": " << parsed.error().message;
    EXPECT_EQ(parsed->Args(), c.positional) << label;
    EXPECT_EQ(parsed->NArg(), c.positional.size()) << label;
    EXPECT_EQ(parsed->Bool("json"), c.json) << label;
    EXPECT_EQ(parsed->Bool("j"), c.json) << label;
    EXPECT_EQ(parsed->Bool("start"), c.start) << label;
    EXPECT_EQ(parsed->String("user"), c.user) << label;
    EXPECT_EQ(parsed->Int("memory"), c.memory) << label;
    EXPECT_FALSE(parsed->HelpRequested()) << label;
  }
}

// Messages always name the flag with one dash, whatever form was typed. 9223372036854775808 is one
// above the int64 maximum, so it fails as out of range rather than as a parse error. Values with a
// hex prefix, a double sign or a fraction are rejected. A string flag given last has no argument
// to take. Three dashes and an empty name are bad syntax.
TEST(Parse, RejectedCommandLines) {
  const struct {
    Args args;
    std::string error;
  } cases[] = {
      {{"dep", "--nosuch"}, "flag provided but not defined: -nosuch"},
      {{"-x=1"}, "flag provided but not defined: -x"},
      {{"dep", "--memory", "x"}, "invalid value \"x\" for flag -memory: parse error"},
      {{"-m=1.5"}, "invalid value \"1.5\" for flag -m: parse error"},
      {{"--disk", ""}, "invalid value \"\" for flag -disk: parse error"},
      {{"--disk", "+-1"}, "invalid value \"+-1\" for flag -disk: parse error"},
      {{"--disk", "0x10"}, "invalid value \"0x10\" for flag -disk: parse error"},
      {{"--disk", "9223372036854775808"},
       "invalid value \"9223372036854775808\" for flag -disk: value out of range"},
      {{"--json=maybe"}, "invalid boolean value \"maybe\" for -json: parse error"},
      {{"dep", "--user"}, "flag needs an argument: -user"},
      {{"---json"}, "bad flag syntax: ---json"},
      {{"-=x"}, "bad flag syntax: -=x"},
  };
  kit::FakeEnvironment env;
  for (const auto& c : cases) {
    auto parsed = Parse("cmd", flags(), c.args, env);
    ASSERT_FALSE(parsed) << ::testing::PrintToString(c.args);
    EXPECT_EQ(parsed.error().message, c.error);
  }
}

TEST(Parse, IntegerLimitsAndPresence) {
  kit::FakeEnvironment env;
  // -9223372036854775808 is the int64 minimum and fits, unlike its positive counterpart rejected
  // above.
  auto parsed = Parse("cmd", flags(), {"--disk=-9223372036854775808", "-m", "0"}, env);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->Int("disk"), std::numeric_limits<std::int64_t>::min());
  EXPECT_TRUE(parsed->IsSet("memory"));
  // Presence is shared by both names of a flag. "-m 0" counts as set even though 0 equals the
  // default.
  EXPECT_TRUE(parsed->IsSet("m"));
  EXPECT_FALSE(parsed->IsSet("json"));
  // Asking for an undefined flag or an out-of-range argument index gives an empty value rather
  // than an error.
  EXPECT_FALSE(parsed->Bool("nosuch"));
  EXPECT_EQ(parsed->Arg(5), "");
}

TEST(Parse, EnvironmentVariableDefault) {
  kit::FakeEnvironment env;
  // With the variable unset, the declared default applies.
  EXPECT_EQ(Parse("cmd", flags(), {}, env)->String("certroot"), "/default/certs");
  env.variables["CERTROOT"] = "";
  // A variable that is set replaces the default even when its value is empty.
  EXPECT_EQ(Parse("cmd", flags(), {}, env)->String("certroot"), "");
  env.variables["CERTROOT"] = "/from/env";
  EXPECT_EQ(Parse("cmd", flags(), {}, env)->String("certroot"), "/from/env");
  // A typed flag wins over the environment variable.
  EXPECT_EQ(Parse("cmd", flags(), {"-c", "/typed"}, env)->String("certroot"), "/typed");
}

TEST(Parse, HelpFlagInAnyForm) {
  kit::FakeEnvironment env;
  // Short, long and "=true" forms all request help, and the parse itself still succeeds.
  for (const Args& args : {Args{"-h"}, Args{"dep", "--help"}, Args{"-help=true"}}) {
    auto parsed = Parse("cmd", flags(), args, env);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->HelpRequested()) << ::testing::PrintToString(args);
  }
  EXPECT_FALSE(Parse("cmd", flags(), {"--help=false"}, env)->HelpRequested());
}

}  // namespace
