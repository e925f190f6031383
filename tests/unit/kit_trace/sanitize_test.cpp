#include <gtest/gtest.h>

#include "kit/trace/sanitize.hpp"

namespace kit::trace {
namespace {

struct Case {
  std::string text;
  std::string masked;
};

void expectAll(const std::vector<Case>& cases) {
  for (const auto& c : cases) EXPECT_EQ(Sanitize(c.text), c.masked) << c.text;
}

TEST(Sanitize, HeaderLines) {
  expectAll({
      {"GET / HTTP/1.1\r\nAuthorization: Bearer abc\r\nAccept: */*\r\n",
       "GET / HTTP/1.1\r\nAuthorization: [PRIVATE DATA HIDDEN]\nAccept: */*\r\n"},
      {"X-Auth-Token: t1\nX-Auth-Refresh-Token: t2\nX-Authorization: t3",
       "X-Auth-Token: [PRIVATE DATA HIDDEN]\nX-Auth-Refresh-Token: [PRIVATE DATA HIDDEN]\n"
       "X-Authorization: [PRIVATE DATA HIDDEN]"},
      // Header names are matched case-sensitively and at the start of a line;
      // proxy credentials are as secret as the server's.
      {"authorization: keep\n Authorization: keep\nProxy-Authorization: Basic cDpx",
       "authorization: keep\n Authorization: keep\nProxy-Authorization: [PRIVATE DATA HIDDEN]"},
  });
}

TEST(Sanitize, Parameters) {
  expectAll({
      {"grant_type=refresh_token&refresh_token=abc.def&scope=",
       "grant_type=refresh_token&refresh_token=[PRIVATE DATA HIDDEN]&scope="},
      {"user=u&PassWord=s3cret", "user=u&PassWord=[PRIVATE DATA HIDDEN]"},
      {"passcode=12\nHost: h\n\nbody", "passcode=[PRIVATE DATA HIDDEN]"},
      {"GET /x?apikey=k&a=1 HTTP/1.1", "GET /x?apikey=[PRIVATE DATA HIDDEN]&a=1 HTTP/1.1"},
      {"tokens=5&pass=1&token_type=bearer", "tokens=5&pass=1&token_type=bearer"},
  });
}

TEST(Sanitize, JsonMembers) {
  expectAll({
      {R"({"password":"p1","name":"n"})", R"({"password":"[PRIVATE DATA HIDDEN]","name":"n"})"},
      {R"({"access_token": "a.b.c", "refresh_token":"r"})",
       R"({"access_token":"[PRIVATE DATA HIDDEN]", "refresh_token":"[PRIVATE DATA HIDDEN]"})"},
      {R"({"user":{"Password":"x"}, "ApiKey":"y"})",
       R"({"user":{"Password":"[PRIVATE DATA HIDDEN]"}, "ApiKey":"[PRIVATE DATA HIDDEN]"})"},
      // Everything up to the last double quote before the next comma goes too.
      {R"({"token":"t"}  {"other":"o"})", R"({"token":"[PRIVATE DATA HIDDEN]"})"},
      // Unmasked: an underscore after the word, a value that is not a text.
      {R"({"password_reset_required":"yes","token_ttl":"5","password":3})",
       R"({"password_reset_required":"yes","token_ttl":"5","password":3})"},
      // Values holding commas or escaped quotes are masked whole.
      {R"({"password":"a,b","x":1})", R"({"password":"[PRIVATE DATA HIDDEN]","x":1})"},
      {R"({"password":"a\",b","x":1})", R"({"password":"[PRIVATE DATA HIDDEN]","x":1})"},
  });
}

TEST(Sanitize, PasswordsInsideUris) {
  expectAll({
      {R"({"composed":["postgres://admin:s3cr3t@db.example.com:5432/ibm?sslmode=verify-full"]})",
       R"({"composed":["postgres://admin:[PRIVATE DATA HIDDEN]@db.example.com:5432/ibm?sslmode=verify-full"]})"},
      {"mongodb://u:p@ss@h1,h2/db", "mongodb://u:[PRIVATE DATA HIDDEN]@h1,h2/db"},
      {"rediss://:pw@host:6379/0 and amqps://a:b%40c@h",
       "rediss://:[PRIVATE DATA HIDDEN]@host:6379/0 and amqps://a:[PRIVATE DATA HIDDEN]@h"},
      {"https://user@host/x https://h:443/a@b http://host:8080/?q=a@b",
       "https://user@host/x https://h:443/a@b http://host:8080/?q=a@b"},
  });
}

TEST(Sanitize, PasswordsInsideEscapedAndEncodedUris) {
  expectAll({
      // JSON that escapes its slashes, or spells them (and more) as \u escapes.
      {R"({"c":"postgres:\/\/admin:SECRET13@h\/db"})",
       R"({"c":"postgres:\/\/admin:[PRIVATE DATA HIDDEN]@h\/db"})"},
      {R"("postgres:\u002f\u002fadmin:S1@h\u002fdb")",
       R"("postgres:\u002f\u002fadmin:[PRIVATE DATA HIDDEN]@h\u002fdb")"},
      {R"("amqps\u003a\u002F\u002Fa\u003aS2\u0040h")",
       R"("amqps\u003a\u002F\u002Fa\u003a[PRIVATE DATA HIDDEN]\u0040h")"},
      // A whole URI percent-encoded, as a query parameter's value.
      {"GET /x?next=postgres%3A%2F%2Fadmin%3AS3%40h%2Fdb HTTP/1.1",
       "GET /x?next=postgres%3A%2F%2Fadmin%3A[PRIVATE DATA HIDDEN]%40h%2Fdb HTTP/1.1"},
      {"u=rediss%3a%2f%2f%3aS4%2540x%40h", "u=rediss%3a%2f%2f%3a[PRIVATE DATA HIDDEN]%40h"},
      // Percent-encoded user information in a JSON-escaped URI.
      {R"("mongodb:\/\/ad%40min:S5%2F%3A@h:1\/a")",
       R"("mongodb:\/\/ad%40min:[PRIVATE DATA HIDDEN]@h:1\/a")"},
      // No password: left alone in every encoding.
      {R"("https:\/\/user@host\/x" "https:\/\/h:443\/a@b" "x%3A%2F%2Fh%3A1%2Fa%40b")",
       R"("https:\/\/user@host\/x" "https:\/\/h:443\/a@b" "x%3A%2F%2Fh%3A1%2Fa%40b")"},
  });
}

TEST(Sanitize, BytesThatAreNotUtf8AreMaskedToo) {
  EXPECT_EQ(Sanitize("password=\xff\xfe&x=1"), "password=[PRIVATE DATA HIDDEN]&x=1");
  EXPECT_EQ(Sanitize("{\"password\":\"\xff,\"}"), "{\"password\":\"[PRIVATE DATA HIDDEN]\"}");
}

}  // namespace
}  // namespace kit::trace
