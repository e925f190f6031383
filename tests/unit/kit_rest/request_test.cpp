/*
 * Tests Request, the builder whose Build() turns a URL, method, headers, query parameters, form
 * fields, files or a body into a WireRequest, or fails. Only added query parameters make Build
 * parse the URL; otherwise the URL is copied unchanged. Form fields replace any Body text and
 * Content-Type. With files present the body becomes multipart, with files ahead of fields.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kit/rest/request.hpp"

namespace kit::rest {
namespace {

// Records a failed build as a test failure and returns an empty string, so the comparison fails as
// well.
std::string builtUrl(const Request& request) {
  auto wire = request.Build();
  EXPECT_TRUE(wire) << wire.error().message;
  return wire ? wire->url : "";
}

TEST(RequestUrl, UsedVerbatimUnlessQueryParametersWereAdded) {
  // Neither the bad escape nor the space is checked or re-encoded, and an empty URL builds too.
  EXPECT_EQ(builtUrl(GetRequest("http://h/a%zz b?b=2&a=1")), "http://h/a%zz b?b=2&a=1");
  EXPECT_EQ(builtUrl(GetRequest("")), "");
}

TEST(RequestUrl, AddedParametersJoinTheUrlsOwnAndAreReencoded) {
  struct Case {
    Request request;
    std::string url;
  };
  // Added parameters merge with the URL's own and are sorted by name, each name keeping its values
  // in order with the URL's own first. Everything is re-encoded: ':' becomes %3A, a space '+', '/'
  // %2F and '*' %2A, while "~._-" stay. "%41" decodes and is written back as "A", and the
  // fragment, user and port are kept.
  std::vector<Case> cases = {
      {GetRequest("http://h/x?a=1").Query("b", "2"), "http://h/x?a=1&b=2"},
      {GetRequest("http://h/x").Query("z", "1").Query("a", "2"), "http://h/x?a=2&z=1"},
      {GetRequest("http://h/x?a=1").Query("a", "0"), "http://h/x?a=1&a=0"},
      {GetRequest("http://h/x").Query("plan", "vaults-of-*").Query("id", "crn:v1:a b/c"),
       "http://h/x?id=crn%3Av1%3Aa+b%2Fc&plan=vaults-of-%2A"},
      {GetRequest("http://h/x?q=%41+b#frag").Query("e", ""), "http://h/x?e=&q=A+b#frag"},
      {GetRequest("https://u@h:8443/p").Query("k", "~._-"), "https://u@h:8443/p?k=~._-"},
  };
  for (const auto& c : cases) EXPECT_EQ(builtUrl(c.request), c.url);
}

TEST(RequestUrl, UnparseableUrlFailsOnlyWhenParametersWereAdded) {
  // The URL is parsed only to merge parameters, so the same bad escape that builds in the last
  // line fails here with the parser's message.
  auto wire = GetRequest("http://h/%zz").Query("a", "1").Build();
  ASSERT_FALSE(wire);
  EXPECT_EQ(wire.error().message, "parse \"http://h/%zz\": invalid URL escape \"%zz\"");
  EXPECT_FALSE(GetRequest("http://a b/").Query("a", "1").Build());
  EXPECT_FALSE(GetRequest(":nothing").Query("a", "1").Build());
  EXPECT_TRUE(GetRequest("http://h/%zz").Build());
}

TEST(RequestHeader, NamesAreCanonicalAndSetReplaces) {
  // Names are canonicalised, so both spellings of X-Auth-Token collect their values, and Set on
  // "CONTENT-TYPE" replaces the earlier value. A name containing a space is kept exactly as
  // written.
  auto wire = GetRequest("http://h/")
                  .Add("x-auth-TOKEN", "a")
                  .Add("X-Auth-Token", "b")
                  .Add("content-type", "text/plain")
                  .Set("CONTENT-TYPE", "application/xml")
                  .Add("bad name", "v")
                  .Build();
  ASSERT_TRUE(wire);
  EXPECT_EQ(wire->header.Values("X-Auth-Token"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(wire->header.Values("Content-Type"), (std::vector<std::string>{"application/xml"}));
  EXPECT_EQ(wire->header.map().count("bad name"), 1u);
}

TEST(RequestBody, FormFieldsAreEncodedInNameOrderWithTheirContentType) {
  // Fields are sorted by name and form-encoded: "a b&c=d" becomes a+b%26c%3Dd, and an empty value
  // stays "scope=". They override both the explicit JSON Content-Type and the Body text.
  auto wire = PostRequest("http://h/token")
                  .Set("Content-Type", "application/json")
                  .Field("response_type", "cloud_iam")
                  .Field("grant_type", "refresh_token")
                  .Field("refresh_token", "a b&c=d")
                  .Field("scope", "")
                  .Body("ignored when fields exist")
                  .Build();
  ASSERT_TRUE(wire);
  EXPECT_EQ(wire->body,
            "grant_type=refresh_token&refresh_token=a+b%26c%3Dd&response_type=cloud_iam&scope=");
  EXPECT_EQ(wire->header.Get("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(wire->method, "POST");
}

TEST(RequestBody, MultipartEscapesNamesAndPutsFilesBeforeFields) {
  // Quotes and backslashes in field and file names are backslash-escaped, and a file with an empty
  // type is sent as application/octet-stream. Both files keep their order under one field name,
  // and the plain field follows them.
  auto wire = PostRequest("http://h/up")
                  .Field("note", "hello")
                  .File("f\"ld\\", {.name = "a\"b\\c.txt", .content = "DATA", .type = ""})
                  .File("f\"ld\\", {.name = "x.pem", .content = "PEM", .type = "text/plain"})
                  .Build();
  ASSERT_TRUE(wire);
  std::string contentType = wire->header.Get("Content-Type");
  const std::string prefix = "multipart/form-data; boundary=";
  ASSERT_EQ(contentType.substr(0, prefix.size()), prefix);
  std::string boundary = contentType.substr(prefix.size());
  // The boundary differs from build to build, so it is read back from the header and only its
  // length is fixed.
  EXPECT_EQ(boundary.size(), 60u);
  std::string expected =
      "--" + boundary +
      "\r\n"
      "Content-Disposition: form-data; name=\"f\\\"ld\\\\\"; filename=\"a\\\"b\\\\c.txt\"\r\n"
      "Content-Type: application/octet-stream\r\n\r\nDATA\r\n--" +
      boundary +
      "\r\n"
      "Content-Disposition: form-data; name=\"f\\\"ld\\\\\"; filename=\"x.pem\"\r\n"
      "Content-Type: text/plain\r\n\r\nPEM\r\n--" +
      boundary +
      "\r\n"
      "Content-Disposition: form-data; name=\"note\"\r\n\r\nhello\r\n--" +
      boundary + "--\r\n";
  EXPECT_EQ(wire->body, expected);
}

TEST(RequestBody, BodyKinds) {
  json::Value record = {{"user", {{"password", "p<&>"}}}, {"n", 1.5}};
  EXPECT_EQ(PatchRequest("u").Body(record).Build()->body,
            R"({"user":{"password":"p\u003c\u0026\u003e"},"n":1.5})");
  json::Value configuration = {{"a", json::Raw("{ \"x\" : [1, 2] }")}};
  EXPECT_EQ(PatchRequest("u").Body(configuration).Build()->body, R"({"a":{"x":[1,2]}})");
  EXPECT_EQ(PostRequest("u").Body("raw text, not JSON").Build()->body, "raw text, not JSON");
  EXPECT_EQ(PostRequest("u").Body(std::string("\0\1", 2)).Build()->body, std::string("\0\1", 2));
  // A default json::Value and no body at all both give an empty body, and the method defaults to
  // GET.
  EXPECT_EQ(PostRequest("u").Body(json::Value()).Build()->body, "");
  EXPECT_EQ(PostRequest("u").Build()->body, "");
  EXPECT_EQ(NewRequest("u").Method("DELETE").Build()->method, "DELETE");
  EXPECT_EQ(NewRequest("u").Build()->method, "GET");
}

TEST(RequestBody, UnserialisableJsonFailsTheBuild) {
  // NaN has no JSON form, so Build fails. For the raw fragment, rfind at position 0 checks only
  // the message's prefix.
  auto nan = PostRequest("u").Body(json::Value{{"x", std::nan("")}}).Build();
  ASSERT_FALSE(nan);
  EXPECT_EQ(nan.error().message, "Invalid JSON request: json: unsupported value: NaN");
  auto raw = PostRequest("u").Body(json::Value{{"x", json::Raw("{oops")}}).Build();
  ASSERT_FALSE(raw);
  EXPECT_EQ(raw.error().message.rfind("Invalid JSON request: ", 0), 0u);
}

}  // namespace
}  // namespace kit::rest
