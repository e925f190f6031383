// The harness itself: a stub that is never used, or a request without one,
// fails the test that let it happen.
#include "harness.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace read_commands {
namespace {

// Sends one request through the harness's transport, as a client would.
kit::Result<kit::rest::Response> send(Harness& h, const std::string& method,
                                      const std::string& url) {
  kit::rest::WireRequest request;
  request.method = method;
  request.url = url;
  return h.env.transports({})->RoundTrip(request);
}

TEST(HarnessTest, AStubNeverRequestedFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(
      {
        Harness h;
        h.On("GET", "https://qds.test/v4/norvale/deployables", {{200, "{}"}});
      },
      "stubbed request never made: GET https://qds.test/v4/norvale/deployables");
}

TEST(HarnessTest, ARequestWithoutAStubFailsTheTestAndGets404) {
  EXPECT_NONFATAL_FAILURE(
      {
        Harness h;
        EXPECT_EQ(send(h, "DELETE", "https://qds.test/v4/norvale/backups/b1")->statusCode, 404);
      },
      "request without a stub: DELETE https://qds.test/v4/norvale/backups/b1");
}

TEST(HarnessTest, EveryStubUsedAndNoStrayRequestPasses) {
  Harness h;
  h.On("GET", "https://inventory.test/x", {{500, ""}, {200, "{}"}});
  for (int i = 0; i < 3; ++i) (void)send(h, "GET", "https://inventory.test/x");
  EXPECT_EQ(h.Calls().size(), 3u);
}

}  // namespace
}  // namespace read_commands
