#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "kit/core/fake_environment.hpp"
#include "kit/rest/client.hpp"
#include "kit/rest/fake_transport.hpp"
#include "kit/terminal/color.hpp"
#include "kit/trace/dump.hpp"
#include "kit/trace/printer.hpp"
#include "kit/trace/trace_transport.hpp"

namespace kit::trace {
namespace {

using namespace std::chrono_literals;

// Runs with the local zone set to `zone` and restores the previous one.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneGuard() {
    if (previous_) {
      setenv("TZ", previous_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> previous_;
};

class TraceTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env.clock = std::chrono::sys_days(std::chrono::March / 1 / 2024) + 14h + 5min + 9s;
    NewLogger(env, "true");
  }
  void TearDown() override { SetLogger(nullptr); }

  // A traced transport whose answers take 1.6 ms of the fake clock.
  std::unique_ptr<rest::Transport> traced() {
    auto inner = fake.Factory()({});
    struct Slow : rest::Transport {
      Slow(std::unique_ptr<rest::Transport> inner, FakeEnvironment& env)
          : inner(std::move(inner)), env(env) {}
      Result<rest::Response> RoundTrip(const rest::WireRequest& request) override {
        env.clock += 1600us;
        return inner->RoundTrip(request);
      }
      std::unique_ptr<rest::Transport> inner;
      FakeEnvironment& env;
    };
    return NewTraceLoggingTransport(std::make_unique<Slow>(std::move(inner), env), env);
  }

  ZoneGuard zone{"UTC"};
  FakeEnvironment env;
  rest::FakeTransport fake;
};

TEST_F(TraceTransportTest, RequestAndResponseDumps) {
  fake.Reply(200, R"({"access_token":"secret","name":"n"})",
             rest::Header{{"Content-Type", {"application/json"}}, {"X-Request-Id", {"r1"}}});
  rest::Client client(traced(), rest::Header{{"Authorization", {"Bearer abc"}}});
  auto response =
      client.Do(rest::PostRequest("https://h.example:8443/v1/x?password=p&a=1").Body("{\"q\":1}"));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->body, R"({"access_token":"secret","name":"n"})")
      << "the caller gets the real body";
  EXPECT_EQ(env.errors.str(),
            "\nREQUEST: [2024-03-01T14:05:09Z]\n"
            "POST /v1/x?password=[PRIVATE DATA HIDDEN]&a=1 HTTP/1.1\r\n"
            "Host: h.example:8443\r\n"
            "Accept: application/json\r\n"
            "Authorization: [PRIVATE DATA HIDDEN]\n"
            "Content-Length: 7\r\n"
            "Content-Type: application/json\r\n"
            "\r\n"
            "{\"q\":1}\n"
            "\nRESPONSE: [2024-03-01T14:05:09Z] Elapsed: 2ms\n"
            "HTTP/1.1 200 OK\r\n"
            "Content-Type: application/json\r\n"
            "X-Request-Id: r1\r\n"
            "\r\n"
            "{\"access_token\":\"[PRIVATE DATA HIDDEN]\",\"name\":\"n\"}\n");
}

TEST_F(TraceTransportTest, MultipartBodiesAreHiddenAndFailuresPrintNoResponse) {
  fake.ReplyError("Post \"http://h/up\": connection refused");
  rest::Client client(traced());
  auto response =
      client.Do(rest::PostRequest("http://h/up").File("f", {.name = "a", .content = "SECRET"}));
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().message, "Post \"http://h/up\": connection refused");
  std::string trace = env.errors.str();
  EXPECT_EQ(trace.find("SECRET"), std::string::npos);
  EXPECT_NE(trace.find("\r\n\r\n\n[MULTIPART/FORM-DATA CONTENT HIDDEN]\n"), std::string::npos)
      << trace;
  EXPECT_EQ(fake.lastRequest().body.find("SECRET") != std::string::npos, true);
  EXPECT_EQ(trace.find("RESPONSE:"), std::string::npos);
}

TEST_F(TraceTransportTest, UndumpableRequestIsReportedAndStillSent) {
  fake.Reply(204);
  rest::WireRequest request;
  request.url = "http://h/%zz";
  ASSERT_TRUE(traced()->RoundTrip(request));
  EXPECT_EQ(env.errors.str().substr(0, env.errors.str().find("\n\n") + 2),
            "An error occurred while dumping request:\nparse \"http://h/%zz\": invalid URL escape "
            "\"%zz\"\n\n");
  EXPECT_NE(env.errors.str().find("HTTP/1.1 204 No Content\r\n"), std::string::npos);
}

TEST_F(TraceTransportTest, HeadingsTakeTheHeaderColourAndTimesTheLocalZone) {
  ZoneGuard local("<+0130>-1:30");
  terminal::SetColorSetting("true");
  terminal::InitColorSupport(env);
  fake.Reply(200);
  rest::WireRequest request;
  request.url = "http://h/";
  EXPECT_TRUE(traced()->RoundTrip(request));
  terminal::SetColorSetting("");
  terminal::InitColorSupport(env);
  std::string trace = env.errors.str();
  EXPECT_EQ(trace.substr(0, trace.find(']') + 2),
            "\n\x1b[1;39mREQUEST:\x1b[0m [2024-03-01T15:35:09+01:30]\n");
  EXPECT_NE(trace.find("\x1b[1;39mRESPONSE:\x1b[0m [2024-03-01T15:35:09+01:30] "
                       "\x1b[1;39mElapsed:\x1b[0m 2ms\n"),
            std::string::npos);
}

TEST_F(TraceTransportTest, NothingIsDumpedWhileThePrinterDiscards) {
  SetLogger(nullptr);
  fake.Reply(200, "body");
  rest::WireRequest request;
  request.url = "http://h/";
  auto response = traced()->RoundTrip(request);
  ASSERT_TRUE(response);
  EXPECT_EQ(response->body, "body");
  EXPECT_EQ(env.errors.str(), "");
}

TEST_F(TraceTransportTest, DefaultTransportsTraceUnlessSwitchedOff) {
  auto factory = DefaultTransports(env);
  rest::WireRequest request;
  request.url = "http://127.0.0.1:1/refused";  // nothing listens on port 1
  EXPECT_FALSE(factory({.trace = false})->RoundTrip(request));
  EXPECT_EQ(env.errors.str(), "");
  EXPECT_FALSE(factory({})->RoundTrip(request));
  EXPECT_NE(env.errors.str().find("GET /refused HTTP/1.1\r\nHost: 127.0.0.1:1\r\n"),
            std::string::npos)
      << env.errors.str();
  EXPECT_EQ(env.errors.str().find("RESPONSE:"), std::string::npos);
}

TEST(TraceTimestamp, RoundsDownToTheSecond) {
  ZoneGuard zone("UTC");
  auto time = std::chrono::sys_days(std::chrono::December / 31 / 2023) + 23h + 59min + 59s + 999ms;
  EXPECT_EQ(FormatTimestamp(time), "2023-12-31T23:59:59Z");
  ZoneGuard west("<-05>5");
  EXPECT_EQ(FormatTimestamp(time), "2023-12-31T18:59:59-05:00");
}

}  // namespace
}  // namespace kit::trace
