/*
 * Tests the URL helpers: resolving references against a base, query escaping and parsing, parse
 * errors and URL parts, and the error text transports report.
 */
#include <gtest/gtest.h>

#include "kit/rest/transport.hpp"
#include "kit/rest/url.hpp"

namespace kit::rest {
namespace {

TEST(Url, ResolveReference) {
  const std::string base = "https://h:8443/a/b/c?q=1";
  struct Case {
    std::string reference;
    std::string resolved;
  };
  // A relative path replaces the last segment of the base, and ".." climbs one level but stops at
  // the root. "?y=3" keeps the path and swaps the query, "//other/p" keeps only the scheme, and
  // dot segments in an absolute reference are removed too.
  for (const Case& c : std::vector<Case>{
           {"/v4/tasks/9", "https://h:8443/v4/tasks/9"},
           {"d", "https://h:8443/a/b/d"},
           {"../d?x=2", "https://h:8443/a/d?x=2"},
           {"./", "https://h:8443/a/b/"},
           {"?y=3", "https://h:8443/a/b/c?y=3"},
           {"", "https://h:8443/a/b/c?q=1"},
           {"#f", "https://h:8443/a/b/c?q=1#f"},
           {"//other/p", "https://other/p"},
           {"http://x/../y", "http://x/y"},
           {"../../../../z", "https://h:8443/z"},
       }) {
    auto resolved = ResolveReference(base, c.reference);
    ASSERT_TRUE(resolved) << c.reference;
    EXPECT_EQ(*resolved, c.resolved) << c.reference;
  }
}

TEST(Url, QueryEncodingAndParsing) {
  EXPECT_EQ(QueryEscape("a b*:/~é"), "a+b%2A%3A%2F~%C3%A9");
  EXPECT_EQ(*QueryUnescape("a+b%2a%3A"), "a b*:");
  EXPECT_FALSE(QueryUnescape("%4"));
  // Pairs that fail are dropped: "b=%zz" has a bad escape and "c;d=4" contains a semicolon. "a"
  // alone gives an empty value and "=e" an empty name. Encoding sorts by name and keeps each
  // name's values in order.
  Values parsed = ParseQuery("b=2&a=1&b=%zz&c;d=4&a&=e");
  EXPECT_EQ(parsed, (Values{{"", {"e"}}, {"a", {"1", ""}}, {"b", {"2"}}}));
  EXPECT_EQ(EncodeValues(parsed), "=e&a=1&a=&b=2");
}

TEST(Url, ParseErrorsAndParts) {
  EXPECT_EQ(ParseURL("http://h/\n").error().message,
            "parse \"http://h/\n\": net/url: invalid control character in URL");
  EXPECT_EQ(ParseURL("http://h:8x/").error().message,
            "parse \"http://h:8x/\": invalid port \":8x\" after host");
  EXPECT_EQ(ParseURL("://h").error().message, "parse \"://h\": missing protocol scheme");
  // The scheme is lowercased, Hostname() drops the IPv6 brackets, and RequestURI() keeps the
  // escaped path with the query but not the fragment.
  auto url = ParseURL("HTTPS://user:pw@[::1]:8443/p%20q?a=1#f");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme, "https");
  EXPECT_EQ(url->userinfo, "user:pw");
  EXPECT_EQ(url->Hostname(), "::1");
  EXPECT_EQ(url->Port(), "8443");
  EXPECT_EQ(url->RequestURI(), "/p%20q?a=1");
  EXPECT_EQ(ParseURL("http://h")->RequestURI(), "/");
}

TEST(Url, TransportErrorsNameTheMethodAndHideUrlPasswords) {
  // The method is title-cased and a password in the URL is replaced by xxxxx.
  EXPECT_EQ(TransportError("PATCH", "https://u:secret@h/x", "boom").message,
            "Patch \"https://u:xxxxx@h/x\": boom");
  EXPECT_EQ(TransportError("GET", "http://h/x", "boom").message, "Get \"http://h/x\": boom");
}

}  // namespace
}  // namespace kit::rest
