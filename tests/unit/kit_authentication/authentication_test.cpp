#include "kit/authentication/authentication.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>

#include "build_settings.hpp"
#include "kit/core/fake_environment.hpp"
#include "kit/encoding/base64.hpp"
#include "kit/rest/fake_transport.hpp"
#include "unit/kit_configuration/temp_dir.hpp"

namespace kit::authentication {
namespace {

using rest::FakeTransport;
using testing_files::readFile;
using testing_files::TempDir;
using testing_files::writeFile;

constexpr const char* kHostFile = R"({
  "IAMEndpoint": "https://iam.stored",
  "IAMRefreshToken": "iam-refresh",
  "IAMToken": "Bearer old",
  "SSLDisabled": true,
  "HTTPTimeout": 7,
  "Region": "us-south"
})";

constexpr const char* kCFFile = R"({
  "ConfigVersion": 3,
  "Target": "https://api.cf",
  "APIVersion": "2.1",
  "AuthorizationEndpoint": "https://login.cf",
  "AccessToken": "bearer old-cf",
  "RefreshToken": "cf-refresh"
})";

class RefreshTest : public ::testing::Test {
 protected:
  RefreshTest() {
    env.variables["NORVALECLOUD_HOME"] = home.path();
    env.transports = fake.Factory();
    writeFile(sxPath(), kHostFile);
    writeFile(cfPath(), kCFFile);
    context = InitPluginContext(env, "quillstone");
  }
  std::string sxPath() const { return home / ".stratos/config.json"; }
  std::string cfPath() const { return home / ".stratos/.cf/config.json"; }
  json::Value sxFile() const { return json::Value::parse(readFile(sxPath())); }
  json::Value cfFile() const { return json::Value::parse(readFile(cfPath())); }

  TempDir home;
  FakeEnvironment env;
  FakeTransport fake;
  std::shared_ptr<PluginContext> context;
};

TEST_F(RefreshTest, IAMRefreshSendsTheFormAndWritesBothTokensBack) {
  env.variables["IAM_ENDPOINT"] = "http://iam.env";
  fake.Reply(200, R"({"access_token":"new","refresh_token":"next","token_type":"Bearer"})");

  auto token = RefreshIAMToken(*context);
  ASSERT_TRUE(token) << token.error().message;
  EXPECT_EQ(*token, "Bearer new");

  ASSERT_EQ(fake.exchanges().size(), 1u);
  const auto& [request, options] = fake.exchanges()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.url, "http://iam.env/identity/token");
  EXPECT_EQ(request.header.Values("Authorization"),
            std::vector<std::string>{"Basic " +
                                     encoding::Base64Encode(std::string(settings::kIAMClientID) +
                                                            ":" + settings::kIAMClientSecret)});
  EXPECT_EQ(request.header.Get("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(request.body,
            "grant_type=refresh_token&refresh_token=iam-refresh&response_type=cloud_iam");
  // Never traced, always verified, whatever the stored switch says.
  EXPECT_FALSE(options.trace);
  EXPECT_TRUE(options.verifyTls);
  // The user's HTTP time-out bounds the refresh too.
  EXPECT_EQ(options.timeout, std::chrono::seconds(7));

  EXPECT_EQ(context->IAMToken(), "Bearer new");
  auto file = sxFile();
  EXPECT_EQ(file["IAMToken"], "Bearer new");
  EXPECT_EQ(file["IAMRefreshToken"], "next");
  EXPECT_EQ(file["IAMEndpoint"], "https://iam.stored");  // other members kept
}

TEST_F(RefreshTest, IAMEndpointFallsBackToTheStoredOneAndAnAnswerWithoutRefreshTokenKeepsTheOld) {
  env.variables["IAM_ENDPOINT"] = "";
  fake.Reply(200, R"({"access_token":"new","token_type":"bearer"})");
  ASSERT_TRUE(RefreshIAMToken(*context));
  EXPECT_EQ(fake.lastRequest().url, "https://iam.stored/identity/token");
  EXPECT_EQ(sxFile()["IAMToken"], "bearer new");
  EXPECT_EQ(sxFile()["IAMRefreshToken"], "iam-refresh");
}

TEST_F(RefreshTest, WithoutAnyIAMEndpointNothingIsSent) {
  writeFile(sxPath(), R"({"IAMToken": "Bearer old", "IAMRefreshToken": "r"})");
  auto fresh = InitPluginContext(env, "quillstone");
  const std::string before = readFile(sxPath());
  auto token = RefreshIAMToken(*fresh);
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().message, "IAM endpoint is not set");
  EXPECT_TRUE(fake.exchanges().empty());
  EXPECT_EQ(fresh->IAMToken(), "Bearer old");
  EXPECT_EQ(readFile(sxPath()), before);
}

struct FailureCase {
  int status;
  std::string body;
  std::string message;
};

TEST_F(RefreshTest, IAMFailuresMapToTheirErrorsAndWriteNothing) {
  const FailureCase cases[] = {
      {400, R"({"errorCode":"SXNIM0407E","errorMessage":"Token expired","errorDetails":""})",
       "Invalid token: Token expired"},
      {400, R"({"errorCode":"SXNIM0407E","errorMessage":"m","errorDetails":"details"})",
       "Invalid token: details"},
      {500, R"({"errorCode":"BXNIM0415E","errorMessage":"Internal"})",
       "Remote server error. Status code: 500, error code: BXNIM0415E, message: Internal"},
      {401, R"({"message":"no code"})",
       R"(Error response from server. Status code: 401; message: {"message":"no code"})"},
      {502, "<html>bad gateway</html>",
       "Error response from server. Status code: 502; message: <html>bad gateway</html>"},
      {200, "", "empty response body"},
      {200, "{}", "the token service answered without an access token"},
      {200, R"({"access_token": 5})",
       R"(invalid value for "access_token": expected a string, got number)"},
  };
  const std::string before = readFile(sxPath());
  for (const auto& c : cases) {
    fake.Reply(c.status, c.body);
    auto token = RefreshIAMToken(*context);
    ASSERT_FALSE(token) << c.body;
    EXPECT_EQ(token.error().message, c.message);
    EXPECT_EQ(readFile(sxPath()), before) << c.body;
  }
  fake.ReplyError("Post \"https://iam.stored/identity/token\": connection refused");
  auto token = RefreshIAMToken(*context);
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().message,
            "Post \"https://iam.stored/identity/token\": connection refused");
  EXPECT_EQ(context->IAMToken(), "Bearer old");
  EXPECT_EQ(readFile(sxPath()), before);
}

TEST_F(RefreshTest, UAARefreshSendsTheFormAndWritesBothTokensBack) {
  fake.Reply(200, R"({"access_token":"new-cf","refresh_token":"cf-next","token_type":"bearer"})");
  auto token = RefreshUAAToken(*context);
  ASSERT_TRUE(token) << token.error().message;
  EXPECT_EQ(*token, "bearer new-cf");

  const auto& request = fake.lastRequest();
  EXPECT_EQ(request.url, "https://login.cf/oauth/token");
  EXPECT_EQ(request.header.Get("Authorization"), "Basic Y2Y6");  // "cf:"
  EXPECT_EQ(request.body, "grant_type=refresh_token&refresh_token=cf-refresh&scope=");
  EXPECT_FALSE(fake.exchanges()[0].options.trace);
  EXPECT_TRUE(fake.exchanges()[0].options.verifyTls);

  EXPECT_EQ(context->CF().UAAToken(), "bearer new-cf");
  EXPECT_EQ(cfFile()["AccessToken"], "bearer new-cf");
  EXPECT_EQ(cfFile()["RefreshToken"], "cf-next");
}

TEST_F(RefreshTest, UAAFailuresMapToTheirErrorsAndWriteNothing) {
  const FailureCase cases[] = {
      {401, R"({"error":"invalid-token","error_description":"expired"})", "Invalid token: expired"},
      {400, R"({"error":"invalid_grant","error_description":"revoked"})",
       "Invalid grant type: revoked"},
      {401, R"({"error":"unauthorized","error_description":"Bad credentials"})",
       "Remote server error. Status code: 401, error code: unauthorized, message: Bad credentials"},
      {503, "down", "Error response from server. Status code: 503; message: down"},
  };
  const std::string before = readFile(cfPath());
  for (const auto& c : cases) {
    fake.Reply(c.status, c.body);
    auto token = RefreshUAAToken(*context);
    ASSERT_FALSE(token) << c.body;
    EXPECT_EQ(token.error().message, c.message);
  }
  EXPECT_EQ(readFile(cfPath()), before);
}

TEST_F(RefreshTest, WithoutACloudFoundryEndpointNothingIsSent) {
  writeFile(cfPath(), R"({"ConfigVersion": 3, "RefreshToken": "r"})");
  auto fresh = InitPluginContext(env, "quillstone");
  auto token = RefreshUAAToken(*fresh);
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().message, "CloudFoundry API endpoint is not set");
  EXPECT_TRUE(fake.exchanges().empty());
}

// True when another open file description can take the directory's lock now.
bool lockIsFree(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

// Both refreshes run under the lock of their file's directory and send the
// refresh token the file holds at that moment, not the one this run loaded:
// another run may have spent that one and stored its successor meanwhile.
TEST_F(RefreshTest, RefreshesRunUnderTheLockWithTheRefreshTokenStoredThen) {
  struct Case {
    std::function<Result<std::string>(PluginContext&)> refresh;
    std::string path;
    std::string member;
    std::string sentField;
  };
  const Case cases[] = {
      {RefreshIAMToken, sxPath(), "IAMRefreshToken", "refresh_token=stored-by-another-run&"},
      {RefreshUAAToken, cfPath(), "RefreshToken", "refresh_token=stored-by-another-run&"},
  };
  for (const auto& c : cases) {
    const std::string directory = c.path.substr(0, c.path.find_last_of('/'));
    auto loaded = InitPluginContext(env, "quillstone");
    (void)loaded->IAMToken();
    (void)loaded->CF().UAAToken();
    auto file = json::Value::parse(readFile(c.path));
    file[c.member] = "stored-by-another-run";
    writeFile(c.path, file.dump());

    bool lockedDuringRefresh = false;
    fake.Handle([&](const rest::WireRequest&) -> Result<rest::Response> {
      lockedDuringRefresh = !lockIsFree(directory);
      rest::Response response;
      response.statusCode = 200;
      response.status = "200 OK";
      response.body = R"({"access_token":"new","refresh_token":"next","token_type":"bearer"})";
      return response;
    });
    auto token = c.refresh(*loaded);
    ASSERT_TRUE(token) << token.error().message;
    EXPECT_NE(fake.lastRequest().body.find(c.sentField), std::string::npos)
        << fake.lastRequest().body;
    EXPECT_TRUE(lockedDuringRefresh) << c.path;
    EXPECT_TRUE(lockIsFree(directory)) << c.path;
    EXPECT_EQ(json::Value::parse(readFile(c.path))[c.member], "next");
  }
}

TEST(TokenText, JoinsTypeAndTokenWithoutSurroundingSpace) {
  EXPECT_EQ((Token{"abc", "", "Bearer"}.Text()), "Bearer abc");
  EXPECT_EQ((Token{"abc", "", ""}.Text()), "abc");
  EXPECT_EQ((Token{" abc ", "", ""}.Text()), "abc");
}

}  // namespace
}  // namespace kit::authentication
