/*
 * Table-driven test of MatchPath on path segments that are already split. Literal segments must be
 * equal, and a {name} segment takes one whole segment, which may be empty or hold slashes and
 * spaces. A trailing ** accepts zero or more remaining segments. Otherwise the pattern must use up
 * the path exactly, with nothing left over or missing.
 */
#include "sim/route.hpp"

#include <gtest/gtest.h>

namespace sim {
namespace {

TEST(RouteTest, PatternsMatchWholePathsAndTakeTheirParts) {
  using Segs = std::vector<std::string>;
  struct Case {
    std::string_view pattern;
    Segs path;
    bool matches;
    std::vector<std::pair<std::string_view, std::string>> taken;
  };
  const std::vector<Case> cases = {
      {"deployables", {"deployables"}, true, {}},
      {"deployables", {"deployables", ""}, false, {}},
      {"deployables", {}, false, {}},
      {"deployables/{type}/groups", {"deployables", "redis", "groups"}, true, {{"type", "redis"}}},
      {"deployables/{type}/groups", {"deployables", "redis", "group"}, false, {}},
      {"deployables/**", {"deployables"}, true, {}},
      {"deployables/**", {"deployables", "a", "b"}, true, {}},
      {"deployables/**", {"deployments", "a"}, false, {}},
      {"deployables/**", {}, false, {}},
      {"deployments/{crn}/**", {"deployments"}, false, {}},
      {"deployments/{crn}/**", {"deployments", "c:1", "x"}, true, {{"crn", "c:1"}}},
      {"deployments/{crn}/users/{name}",
       {"deployments", "c", "users", "a/b c"},
       true,
       {{"crn", "c"}, {"name", "a/b c"}}},
      {"deployments/{crn}/users/{name}",
       {"deployments", "", "users", ""},
       true,
       {{"crn", ""}, {"name", ""}}},
      {"deployments/{crn}/users/{name}", {"deployments", "c", "users"}, false, {}},
      {"deployments/{crn}/users/{name}",
       {"deployments", "c", "users", "bob", "connections"},
       false,
       {}},
  };
  for (const Case& c : cases) {
    // Fresh params each case. Non-matching cases list nothing taken, so their params are not
    // checked.
    PathParams params;
    EXPECT_EQ(MatchPath(c.pattern, c.path, params), c.matches) << c.pattern;
    for (const auto& [name, value] : c.taken) EXPECT_EQ(params[name], value) << c.pattern;
  }
  PathParams params;
  ASSERT_TRUE(MatchPath("tasks/{id}", {"tasks", "t1"}, params));
  EXPECT_EQ(params["id"], "t1");
  // A name the pattern never took is expected to read as empty.
  EXPECT_EQ(params["other"], "");
}

}  // namespace
}  // namespace sim
