#include "kit/trace/known_secrets.hpp"

#include <gtest/gtest.h>

namespace kit::trace {
namespace {

TEST(KnownSecrets, LearnsPasswordMembersOfJsonBodiesOnly) {
  KnownSecrets secrets;
  secrets.Learn(R"({"password":"sent1","certificate_root":"/c"})");
  secrets.Learn(R"({"connection":{"cli":{"bin":"x"},"rediss":{"authentication":)"
                R"({"method":"direct","username":"admin","PassWord":"rec2"}}}})");
  secrets.Learn(R"({"password_hint":"hint3","new_password":"np4","password":5})");
  secrets.Learn("password=form5&x=1");
  secrets.Learn(R"({"password":"")");
  EXPECT_EQ(secrets.Hide("sent1 rec2 hint3 np4 form5 admin"),
            "[PRIVATE DATA HIDDEN] [PRIVATE DATA HIDDEN] hint3 np4 form5 admin");
}

TEST(KnownSecrets, HidesEveryEncodingOfAKnownPassword) {
  KnownSecrets secrets;
  secrets.Add("p@s/s\"w'd");
  secrets.Add("");  // nothing to hide: text stays whole
  const std::string hidden = "[PRIVATE DATA HIDDEN]";
  struct Case {
    std::string text, expected;
  };
  const std::vector<Case> cases = {
      {"REDISCLI_AUTH=p@s/s\"w'd", "REDISCLI_AUTH=" + hidden},
      {R"("ETCDCTL_USER":"root:p@s\/s\"w'd")", R"("ETCDCTL_USER":"root:)" + hidden + "\""},
      {R"(["-u","admin:p\u0040s\u002Fs\u0022w\u0027d"])", R"(["-u","admin:)" + hidden + "\"]"},
      {"amqps://a:p%40s%2Fs%22w%27d@h", "amqps://a:" + hidden + "@h"},
      {R"(--password 'p@s/s"w'\''d')", "--password '" + hidden + "'"},
      {R"("PGPASSWORD='p@s/s\"w'\\''d' psql")", R"("PGPASSWORD=')" + hidden + R"(' psql")"},
      {"p@s/s\"w'dp@s/s\"w'd|p@s/s", hidden + hidden + "|p@s/s"},
  };
  for (const auto& c : cases) EXPECT_EQ(secrets.Hide(c.text), c.expected) << c.text;
}

TEST(KnownSecrets, ALongerSecretIsHiddenWholeBeforeAShorterOneInsideIt) {
  KnownSecrets secrets;
  secrets.Add("abc");
  secrets.Add("xxabcxx");
  EXPECT_EQ(secrets.Hide("xxabcxx abc"), "[PRIVATE DATA HIDDEN] [PRIVATE DATA HIDDEN]");
}

}  // namespace
}  // namespace kit::trace
