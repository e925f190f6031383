// Planted secrets sent through the tracing transport in every form they take
// on the wire: none may reach standard error or the trace file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/core/fake_environment.hpp"
#include "kit/rest/fake_transport.hpp"
#include "kit/trace/printer.hpp"
#include "kit/trace/trace_transport.hpp"
#include "sim/connections.hpp"

namespace {

struct CanaryCase {
  std::string name{};
  std::string url = "https://api.example/v4/things";
  std::vector<std::pair<std::string, std::string>> requestHeaders{};
  std::string requestBody{};
  std::vector<std::pair<std::string, std::string>> responseHeaders{};
  std::string responseBody{};
  std::vector<std::string> canaries{};
};

void PrintTo(const CanaryCase& c, std::ostream* out) {
  *out << c.name;
}

// The connection record the service composes for a database kind, with `password`
// placed into its strings and command line; `withRecordPassword` false leaves the
// password members out of the authentication sections.
std::string ComposedConnection(const std::string& type, const std::string& password,
                               bool withRecordPassword) {
  sim::DeploymentState deployment;
  deployment.type = type;
  deployment.guid = "guid-" + type;
  deployment.database = "ibmclouddb";
  deployment.hosts = {{"h1.example", 31000}, {"h2.example", 31001}};
  auto record = sim::ComposeConnection(deployment, "admin",
                                       sim::TemplateValues{password, "/home/u/certs"}, "Q0E=");
  if (!withRecordPassword) {
    for (auto& [name, section] : record["connection"].items()) {
      if (section.contains("authentication")) section["authentication"].erase("password");
    }
  }
  return record.dump();
}

// Per database kind: the password the run sends (the service composes with it
// but does not repeat it in the record's authentication), and the password a
// record carries without the run having sent any. Each is written with
// characters that take other forms in URIs, JSON and shell words.
std::vector<CanaryCase> DatabaseKindCases() {
  std::vector<CanaryCase> cases;
  int number = 40;
  for (const std::string type :
       {"postgresql", "redis", "mongodb", "etcd", "elasticsearch", "rabbitmq", "db2"}) {
    std::string kind = type;
    kind[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(kind[0])));
    const std::string sent = "CNRY" + std::to_string(number++);
    const std::string sentPassword = sent + "\"a/b@c'd";
    cases.push_back({.name = kind + "SentPassword",
                     .requestHeaders = {{"Content-Type", "application/json"}},
                     .requestBody = R"({"password":")" + sent +
                                    R"(\"a/b@c'd","certificate_root":"/home/u/certs"})",
                     .responseBody = ComposedConnection(type, sentPassword, false),
                     .canaries = {sent}});
    const std::string received = "CNRY" + std::to_string(number++);
    cases.push_back({.name = kind + "RecordPassword",
                     .responseBody = ComposedConnection(type, received + ":x y%z", true),
                     .canaries = {received}});
  }
  return cases;
}

const std::vector<CanaryCase>& Cases() {
  static const std::vector<CanaryCase> cases = [] {
    std::vector<CanaryCase> all = {
        {.name = "AuthorizationBearer",
         .requestHeaders = {{"Authorization", "Bearer CNRY01bearer.eyJhbGciOi.sig"}},
         .canaries = {"CNRY01"}},
        {.name = "AuthorizationBasic",
         .requestHeaders = {{"Authorization", "Basic CNRY02Y2xpZW50OnNlY3JldA=="}},
         .canaries = {"CNRY02"}},
        {.name = "AuthorizationLowerCaseScheme",
         .requestHeaders = {{"authorization", "bearer CNRY03"}},
         .canaries = {"CNRY03"}},
        {.name = "ProxyAuthorization",
         .requestHeaders = {{"Proxy-Authorization", "Basic CNRY04cHJveHk6cHc="}},
         .canaries = {"CNRY04"}},
        {.name = "XAuthHeaders",
         .requestHeaders = {{"X-Auth-Token", "CNRY05"}, {"X-Auth-Refresh-Token", "CNRY06"}},
         .responseHeaders = {{"X-Auth-Token", "CNRY07"}},
         .canaries = {"CNRY05", "CNRY06", "CNRY07"}},
        {.name = "FormPasswordGrant",
         .requestHeaders = {{"Content-Type", "application/x-www-form-urlencoded"}},
         .requestBody = "grant_type=password&username=admin&password=CNRY08&response_type=token",
         .canaries = {"CNRY08"}},
        {.name = "FormTokensAndKeys",
         .requestHeaders = {{"Content-Type", "application/x-www-form-urlencoded"}},
         .requestBody = "refresh_token=CNRY09&apikey=CNRY10&token=CNRY11&passcode=CNRY12&"
                        "grant_type=refresh_token&Access_Token=CNRY13",
         .canaries = {"CNRY09", "CNRY10", "CNRY11", "CNRY12", "CNRY13"}},
        {.name = "QueryParameters",
         .url = "https://api.example/v4/things?access_token=CNRY14&apikey=CNRY15&page=2",
         .canaries = {"CNRY14", "CNRY15"}},
        {.name = "JsonMembersAnyCase",
         .requestBody = R"({"password":"CNRY16","Password": "CNRY17","PASSWORD" : "CNRY18",)"
                        R"("apiKey":"CNRY19","access_token":"CNRY20","refreshToken":"CNRY21"})",
         .canaries = {"CNRY16", "CNRY17", "CNRY18", "CNRY19", "CNRY20", "CNRY21"}},
        {.name = "JsonMembersNested",
         .responseBody =
             R"({"a":{"b":[{"user":{"password":"CNRY22"}},{"REFRESH_TOKEN":"CNRY23"}]},)"
             R"("deep":[[[{"new_password":"CNRY24"}]]]})",
         .canaries = {"CNRY22", "CNRY23", "CNRY24"}},
        {.name = "JsonValueWithEscapesAndCommas",
         .requestBody = R"({"password":"x\"y,CNRY25\\\",z","user":"u"})",
         .canaries = {"CNRY25"}},
        {.name = "JsonPrettyPrinted",
         .responseBody = "{\n  \"access_token\": \"CNRY26\",\n  \"refresh_token\": \"CNRY27\",\n"
                         "  \"token_type\": \"Bearer\",\n  \"expires_in\": 3600\n}",
         .canaries = {"CNRY26", "CNRY27"}},
        {.name = "ComposedURIs",
         .responseBody =
             R"({"connection":{"postgres":{"composed":["postgres://admin:CNRY28@h.example:5432/db?sslmode=verify-full"]},)"
             R"("rediss":{"composed":["rediss://:CNRY29@h.example:6379/0"]},)"
             R"("amqps":{"composed":["amqps://user:CNRY30%40x@h.example:5671/vhost"]},)"
             R"("mongodb":{"composed":["mongodb://a:CNRY31@h1:27017,h2:27017/admin?replicaSet=r"]}}})",
         .canaries = {"CNRY28", "CNRY29", "CNRY30", "CNRY31"}},
        {.name = "URIInRequestURL",
         .url = "https://svc:CNRY32@api.example/v4/things",
         .canaries = {"CNRY32"}},
        {.name = "EnvironmentMembers",
         .responseBody =
             R"({"cli":{"environment":{"PGPASSWORD":"CNRY33","REDIS_PASSWORD":"CNRY34",)"
             R"("MONGO_TOKEN":"CNRY35"},"bin":"psql"}})",
         .canaries = {"CNRY33", "CNRY34", "CNRY35"}},
        {.name = "UserPasswordChange",
         .requestBody = R"({"user":{"password":"CNRY36"}})",
         .responseBody = R"({"task":{"id":"t","description":"Updating user"}})",
         .canaries = {"CNRY36"}},
    };
    for (auto& c : DatabaseKindCases()) all.push_back(std::move(c));
    return all;
  }();
  return cases;
}

kit::rest::Header HeaderOf(const std::vector<std::pair<std::string, std::string>>& lines) {
  kit::rest::Header header;
  for (const auto& [name, value] : lines) header.Add(name, value);
  return header;
}

// Sends the case's exchange through a traced transport.
void Exchange(kit::FakeEnvironment& env, const CanaryCase& c) {
  kit::rest::FakeTransport fake;
  fake.Reply(200, c.responseBody, HeaderOf(c.responseHeaders));
  auto traced = kit::trace::NewTraceLoggingTransport(fake.Factory()({}), env);
  kit::rest::WireRequest request;
  request.method = c.requestBody.empty() ? "GET" : "POST";
  request.url = c.url;
  request.header = HeaderOf(c.requestHeaders);
  request.body = c.requestBody;
  ASSERT_TRUE(traced->RoundTrip(request).has_value());
}

class TraceCanaries : public ::testing::TestWithParam<CanaryCase> {
 protected:
  void TearDown() override { kit::trace::SetLogger(nullptr); }
};

TEST_P(TraceCanaries, NeverOnStandardError) {
  const auto& c = GetParam();
  kit::FakeEnvironment env;
  kit::trace::NewLogger(env, "true");
  Exchange(env, c);
  const std::string traced = env.errors.str() + env.output.str();
  ASSERT_NE(traced.find("REQUEST:"), std::string::npos) << "nothing was traced";
  ASSERT_NE(traced.find("RESPONSE:"), std::string::npos) << "nothing was traced";
  for (const auto& canary : c.canaries) {
    EXPECT_EQ(traced.find(canary), std::string::npos) << canary << " leaked:\n" << traced;
  }
}

TEST_P(TraceCanaries, NeverInTheTraceFile) {
  const auto& c = GetParam();
  const auto path = std::filesystem::temp_directory_path() /
                    ("qst-canary-" + std::to_string(::getpid()) + "-" + c.name + ".log");
  std::filesystem::remove(path);
  kit::FakeEnvironment env;
  kit::trace::NewLogger(env, path.string());
  Exchange(env, c);
  kit::trace::SetLogger(nullptr);  // closes the file
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::remove(path);
  const std::string traced = text.str();
  EXPECT_EQ(env.errors.str(), "");
  ASSERT_NE(traced.find("REQUEST:"), std::string::npos) << "nothing was traced";
  for (const auto& canary : c.canaries) {
    EXPECT_EQ(traced.find(canary), std::string::npos) << canary << " leaked:\n" << traced;
  }
}

INSTANTIATE_TEST_SUITE_P(Planted, TraceCanaries, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
