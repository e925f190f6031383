/*
 * Tests the transport that wraps a scripted fake and applies redirect, credential and time-limit
 * policy around each RoundTrip. Each test queues replies on a FakeTransport and runs one request
 * through policy(). It then reads the requests the fake recorded in exchanges() to see what was
 * sent on each hop. The fake is built from the same TransportOptions as the wrapper, so the
 * options reach both layers.
 */
#include <gtest/gtest.h>

#include <limits>

#include "kit/rest/fake_transport.hpp"
#include "kit/rest/policy_transport.hpp"

namespace kit::rest {
namespace {

// Builds a POST carrying Authorization and Content-Type headers, so the tests can see which
// headers, method and body survive a redirect.
WireRequest post(std::string url, std::string body = "{}") {
  WireRequest request;
  request.method = "POST";
  request.url = std::move(url);
  request.body = std::move(body);
  request.header.Set("Authorization", "Bearer t");
  request.header.Set("Content-Type", "application/json");
  return request;
}

Header location(std::string url) {
  return Header{{"Location", {std::move(url)}}};
}

// Creates the inner transport through the fake's factory with the same options and wraps it. One
// fake can be wrapped more than once, and its queued replies are used in order across the
// wrappers.
std::unique_ptr<Transport> policy(const FakeTransport& fake, TransportOptions options = {}) {
  return NewPolicyTransport(fake.Factory()(options), options);
}

TEST(PolicyTransport, RedirectMethodsAndBodies) {
  struct Case {
    int status;
    std::string method;
    std::string body;
  };
  // 301, 302 and 303 turn the POST into a GET with an empty body, while 307 and 308 repeat the
  // POST with its body. In every case Authorization stays, since the host does not change.
  for (Case c : {Case{301, "GET", ""}, Case{302, "GET", ""}, Case{303, "GET", ""},
                 Case{307, "POST", "{}"}, Case{308, "POST", "{}"}}) {
    FakeTransport fake;
    fake.Reply(c.status, "", location("../b/c?x=1")).Reply(200, "done");
    auto response = policy(fake)->RoundTrip(post("http://h/a/old/item"));
    ASSERT_TRUE(response) << c.status;
    EXPECT_EQ(response->body, "done");
    EXPECT_EQ(response->url, "http://h/a/b/c?x=1");
    ASSERT_EQ(fake.exchanges().size(), 2u);
    const WireRequest& second = fake.exchanges()[1].request;
    EXPECT_EQ(second.url, "http://h/a/b/c?x=1");
    EXPECT_EQ(second.method, c.method) << c.status;
    EXPECT_EQ(second.body, c.body) << c.status;
    EXPECT_EQ(second.header.Get("Authorization"), "Bearer t");
  }
}

TEST(PolicyTransport, CredentialsStayWithTheSameHostAndItsSubdomains) {
  struct Case {
    std::string target;
    bool keeps;
  };
  // Authorization survives only an exact match of scheme, host and port, or a dot-separated
  // subdomain. A different port or scheme drops it, and "xapi.example.com" merely ends with the
  // host's text, so it drops it too. Content-Type is kept in every case.
  for (Case c :
       {Case{"http://api.example.com/x", true}, Case{"http://eu.api.example.com/x", true},
        Case{"http://evil.com/x", false}, Case{"http://api.example.com:8080/x", false},
        Case{"https://api.example.com/x", false}, Case{"http://xapi.example.com/", false}}) {
    FakeTransport fake;
    fake.Reply(307, "", location(c.target)).Reply(200);
    ASSERT_TRUE(policy(fake)->RoundTrip(post("http://api.example.com/start")));
    EXPECT_EQ(fake.exchanges()[1].request.header.Has("Authorization"), c.keeps) << c.target;
    EXPECT_TRUE(fake.exchanges()[1].request.header.Has("Content-Type"));
  }
}

TEST(PolicyTransport, RedirectAnswerComesBackWhenNotFollowedOrWithoutLocation) {
  FakeTransport fake;
  fake.Reply(303, R"({"task":1})", location("/tasks/2")).Reply(302, "no location");
  // With following off, the 303 comes back untouched and Location() resolves its relative target
  // against the request URL. The second transport takes the fake's next reply, a 302 with no
  // Location, and returns it rather than failing. One exchange each makes two.
  auto noFollow = policy(fake, {.followRedirects = false})->RoundTrip(post("http://h/tasks/1"));
  ASSERT_TRUE(noFollow);
  EXPECT_EQ(noFollow->statusCode, 303);
  EXPECT_EQ(noFollow->body, R"({"task":1})");
  EXPECT_EQ(*Location(*noFollow), "http://h/tasks/2");
  auto missing = policy(fake)->RoundTrip(post("http://h/x"));
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->statusCode, 302);
  EXPECT_EQ(fake.exchanges().size(), 2u);
}

TEST(PolicyTransport, StopsAfterTenRequests) {
  FakeTransport fake;
  int hop = 0;
  // Every request is answered with a 302 to /hop1, /hop2 and so on. Request ten goes to /hop9 and
  // is sent on to /hop10, and no eleventh request follows. The error names that URL and "Get",
  // because the first 302 turned the POST into a GET.
  fake.Handle([&](const WireRequest&) -> Result<Response> {
    Response response;
    response.statusCode = 302;
    response.header.Set("Location", "/hop" + std::to_string(++hop));
    return response;
  });
  auto response = policy(fake)->RoundTrip(post("http://h/start"));
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().message, "Get \"http://h/hop10\": stopped after 10 redirects");
  EXPECT_EQ(fake.exchanges().size(), 10u);
}

TEST(PolicyTransport, TimeLimitTravelsWithEveryHop) {
  FakeTransport fake;
  // Three replies are queued: two serve the redirected exchange, and the third serves the later
  // exchange made without a time limit.
  fake.Reply(303, "", location("/next")).Reply(200).Reply(200);
  ASSERT_TRUE(policy(fake, {.timeout = std::chrono::seconds(30)})->RoundTrip(post("http://h/")));
  const auto& first = fake.exchanges()[0].request;
  const auto& second = fake.exchanges()[1].request;
  ASSERT_TRUE(first.deadline.has_value());
  EXPECT_EQ(first.deadline, second.deadline) << "one limit for the whole exchange";
  // The absolute deadline is fixed once per RoundTrip, while timeLimit carries the configured
  // length beside it.
  EXPECT_EQ(first.timeLimit, std::chrono::seconds(30));
  ASSERT_TRUE(policy(fake)->RoundTrip(post("http://h/")));
  EXPECT_FALSE(fake.exchanges()[2].request.deadline.has_value());
}

TEST(PolicyTransport, ATimeLimitTooLargeToRepresentMeansNoPracticalLimit) {
  using std::chrono::seconds;
  using std::chrono::steady_clock;
  // Seconds of the host's "HTTPTimeout", and whether the exchange gets a deadline.
  const std::pair<std::int64_t, bool> cases[] = {
      {-5, false},         {0, false},           {30, true},
      {1000000000, true},   // some 31 years still fit the clock
      {9223372036, false},  // past the clock's end: no deadline rather than a past one
      {9223372037, false}, {10000000000, false}, {std::numeric_limits<std::int64_t>::max(), false},
  };
  // Zero and negative limits give no deadline. Any deadline that is set must lie at least limit
  // seconds after the time taken before the call, so a sum that wrapped round would fail the
  // check.
  for (const auto& [limit, bounded] : cases) {
    FakeTransport fake;
    fake.Reply(200);
    auto before = steady_clock::now();
    ASSERT_TRUE(policy(fake, {.timeout = TimeoutFromSeconds(limit)})->RoundTrip(post("http://h/")));
    const auto& sent = fake.lastRequest();
    EXPECT_EQ(sent.deadline.has_value(), bounded) << limit;
    if (sent.deadline) {
      EXPECT_GE(*sent.deadline, before + seconds(limit)) << limit << ": never a past deadline";
      EXPECT_EQ(sent.timeLimit, seconds(limit));
    }
  }
}

TEST(PolicyTransport, UnparseableLocationIsAnError) {
  FakeTransport fake;
  fake.Reply(302, "", location("http://h/%zz"));
  auto response = policy(fake)->RoundTrip(post("http://h/"));
  ASSERT_FALSE(response);
  // The hop fails before a second request is sent. The message keeps the first request's "Post"
  // and URL, then nests the Location text and the URL parser's own error.
  EXPECT_EQ(response.error().message,
            "Post \"http://h/\": failed to parse Location header \"http://h/%zz\": parse "
            "\"http://h/%zz\": invalid URL escape \"%zz\"");
}

}  // namespace
}  // namespace kit::rest
