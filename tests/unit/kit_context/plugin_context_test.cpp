/*
 * Tests the plugin context that InitPluginContext builds from the two configuration files under
 * the home directory. The tests cover environment overrides for trace and colour, answers drawn
 * from both the main file and the .cf file, the rule that older files take the API endpoint from
 * the .cf side, how a broken file stops the run, and the error for a missing home. The fixture
 * points the first home variable at a TempDir, and tests write the files before creating a
 * context. compareVersion's cases check a numeric, position-by-position comparison.
 */
#include "kit/context/plugin_context.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "kit/core/fake_environment.hpp"
#include "unit/kit_configuration/temp_dir.hpp"

namespace kit {
namespace {

using testing_files::readFile;
using testing_files::TempDir;
using testing_files::writeFile;

class PluginContextTest : public ::testing::Test {
 protected:
  // Nothing exists under the preferred directory name, so ConfigDir settles on .stratos, which the
  // two path helpers assume.
  PluginContextTest() { env.variables["NORVALECLOUD_HOME"] = home.path(); }
  std::string sxPath() const { return home / ".stratos/config.json"; }
  std::string cfPath() const { return home / ".stratos/.cf/config.json"; }

  TempDir home;
  FakeEnvironment env;
};

TEST(CompareVersion, ComparesNumericPositions) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // Positions compare as numbers, so "0.10.0" is greater than "0.9.9" and "2" is less than "10".
  // Missing positions count as zero ("0.1.0" equals "0.1"), "x" compares equal to "0", and the
  // empty string is lower than "0.1.1".
  const Case cases[] = {
      {"0.1.1", "0.1.1", 0}, {"0.2", "0.1.1", 1},   {"", "0.1.1", -1},      {"0.1.1", "0.1", 1},
      {"0.1.0", "0.1", 0},   {"1.x.5", "1.0.5", 0}, {"0.10.0", "0.9.9", 1}, {"2", "10", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compareVersion(c.a, c.b), c.expected) << c.a << " vs " << c.b;
  }
}

TEST_F(PluginContextTest, EnvironmentOverridesStoredTraceAndColour) {
  struct Case {
    std::map<std::string, std::string> variables;
    std::string stored;
    std::string expected;
  };
  // X is replaced by TRACE or COLOR below, so each case runs for both settings. A non-empty
  // variable beats the stored value, and an empty one is skipped for the next name. When every
  // name is empty or unset, the stored value is returned.
  const Case cases[] = {
      {{{"NORVALECLOUD_X", "true"}}, "false", "true"},
      {{{"NORVALECLOUD_X", ""}, {"STRATOS_X", "false"}}, "true", "false"},
      {{{"STRATOS_X", ""}}, "stored", "stored"},
      {{}, "", ""},
  };
  for (const char* setting : {"TRACE", "COLOR"}) {
    for (const auto& c : cases) {
      // Each case gets its own environment but shares the fixture's home, so the file written
      // below replaces the one from the previous case.
      FakeEnvironment caseEnv;
      caseEnv.variables["NORVALECLOUD_HOME"] = home.path();
      for (const auto& [name, value] : c.variables) {
        std::string real = name;
        real.replace(real.find('X'), 1, setting);
        caseEnv.variables[real] = value;
      }
      writeFile(sxPath(),
                json::Write(json::Value{{"Trace", c.stored}, {"ColorEnabled", c.stored}}));
      auto context = InitPluginContext(caseEnv, "quillstone");
      std::string answer =
          std::string(setting) == "TRACE" ? context->Trace() : context->ColorEnabled();
      EXPECT_EQ(answer, c.expected) << setting << " stored " << c.stored;
    }
  }
}

// No file exists right after InitPluginContext, so loading waits until a setting is first read.
// Trace then loads, and creates, the stored configuration even though the environment decides the
// answer.
TEST_F(PluginContextTest, StoredSettingIsLoadedEvenWhenTheEnvironmentDecides) {
  env.variables["NORVALECLOUD_TRACE"] = "true";
  auto context = InitPluginContext(env, "quillstone");
  EXPECT_FALSE(testing_files::exists(sxPath()));
  EXPECT_EQ(context->Trace(), "true");
  EXPECT_TRUE(testing_files::exists(sxPath()));
}

TEST_F(PluginContextTest, AnswersFromBothFilesAndSeesWrittenTokensAtOnce) {
  writeFile(sxPath(), R"({"APIEndpoint": "https://api.sx", "SDKVersion": "0.2.0",
    "IAMToken": "Bearer old", "Region": "eu-de", "RegionID": "norvale:kz2:eu-de",
    "HTTPTimeout": 45, "ConsoleEndpoint": "https://console", "SSLDisabled": true,
    "Locale": "fr_FR", "Account": {"GUID": "acc"}})");
  writeFile(cfPath(), R"({"ConfigVersion": 3, "Target": "https://api.cf", "APIVersion": "2.1",
    "AuthorizationEndpoint": "https://login.cf", "AccessToken": "bearer cf",
    "RefreshToken": "cf-refresh"})");
  auto context = InitPluginContext(env, "quillstone");
  EXPECT_EQ(context->APIEndpoint(), "https://api.sx");
  EXPECT_EQ(context->CloudName(), "staging");
  EXPECT_EQ(context->CurrentRegion().Name, "eu-de");
  EXPECT_EQ(context->HTTPTimeout(), 45);
  EXPECT_EQ(context->ConsoleEndpoint(), "https://console");
  EXPECT_TRUE(context->IsSSLDisabled());
  EXPECT_EQ(context->Locale(), "fr_FR");
  // The file holds an account GUID but no resource group, so only the account counts as targeted.
  // The .cf Target makes HasTargetedCF true.
  EXPECT_TRUE(context->HasTargetedAccount());
  EXPECT_FALSE(context->HasTargetedResourceGroup());
  EXPECT_TRUE(context->HasTargetedCF());
  EXPECT_EQ(context->CF().UAAToken(), "bearer cf");
  EXPECT_EQ(context->CF().UAARefreshToken(), "cf-refresh");
  EXPECT_EQ(context->CF().AuthenticationEndpoint(), "https://login.cf");
  EXPECT_EQ(context->PluginDirectory(), home / ".stratos/plugins/quillstone");

  // Tokens set through the Config and CF views are visible at once through the context's getters.
  // The CF setter also writes the .cf file, as rereading RefreshToken shows.
  context->Config().SetIAMTokens("Bearer new", "iam-refresh");
  context->CF().SetUAATokens("bearer new-cf", "new-cf-refresh");
  EXPECT_EQ(context->IAMToken(), "Bearer new");
  EXPECT_EQ(context->IAMRefreshToken(), "iam-refresh");
  EXPECT_EQ(context->CF().UAAToken(), "bearer new-cf");
  EXPECT_EQ(json::Value::parse(readFile(cfPath()))["RefreshToken"], "new-cf-refresh");
}

TEST_F(PluginContextTest, ApiEndpointComesFromTheCloudFoundrySideForOldFiles) {
  // With SDKVersion empty or "0.1.0", the endpoint comes from the .cf file's Target, not from the
  // main file's APIEndpoint. The earlier test with "0.2.0" reads the main file.
  for (const char* version : {"", "0.1.0"}) {
    writeFile(sxPath(),
              json::Write(json::Value{{"APIEndpoint", "https://api.sx"}, {"SDKVersion", version}}));
    writeFile(cfPath(), R"({"ConfigVersion": 3, "Target": "https://api.cf"})");
    auto context = InitPluginContext(env, "quillstone");
    EXPECT_EQ(context->APIEndpoint(), "https://api.cf") << version;
    EXPECT_TRUE(context->HasAPIEndpoint());
  }
}

// The parse error surfaces on the first read, not while the context is built. It comes as a
// ConfigurationFault carrying an error marked Configuration, nothing is printed to either stream,
// and the broken file is left unchanged.
TEST_F(PluginContextTest, ConfigurationErrorStopsTheRunAsAConfigurationFault) {
  writeFile(sxPath(), "{\"Locale\": ");
  auto context = InitPluginContext(env, "quillstone");
  try {
    context->Locale();
    FAIL() << "the configuration error did not stop the run";
  } catch (const ConfigurationFault& fault) {
    EXPECT_EQ(fault.error.shown, Error::Shown::Configuration);
    EXPECT_EQ(fault.error.message.rfind(sxPath() + ": parse error", 0), 0u) << fault.error.message;
  }
  EXPECT_EQ(env.errors.str(), "");
  EXPECT_EQ(env.output.str(), "");
  EXPECT_EQ(readFile(sxPath()), "{\"Locale\": ");
}

TEST_F(PluginContextTest, NoHomeIsAConfigurationError) {
  // With no variables at all the home resolves to "", which RequireHome turns into a
  // kNoHomeDirectory error; a single HOME variable is then enough.
  env.variables.clear();
  auto home = RequireHome(env);
  ASSERT_FALSE(home);
  EXPECT_EQ(home.error().message, kNoHomeDirectory);
  EXPECT_EQ(home.error().shown, Error::Shown::Configuration);
  env.variables["HOME"] = "/somewhere";
  EXPECT_TRUE(RequireHome(env));
}

}  // namespace
}  // namespace kit
