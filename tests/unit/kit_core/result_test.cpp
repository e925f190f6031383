#include <gtest/gtest.h>

#include "kit/core/fake_environment.hpp"
#include "kit/core/result.hpp"

namespace {

kit::Result<int> half(int value) {
  if (value % 2 != 0) return kit::Fail("odd value", kit::Error::Kind::Usage);
  return value / 2;
}

kit::Result<int> quarter(int value) {
  auto first = half(value);
  KIT_TRY(first);
  return half(*first);
}

TEST(Result, TryPassesTheFirstErrorThrough) {
  EXPECT_EQ(*quarter(8), 2);
  auto odd = quarter(6);
  ASSERT_FALSE(odd);
  EXPECT_EQ(odd.error().message, "odd value");
  EXPECT_EQ(odd.error().kind, kit::Error::Kind::Usage);
}

TEST(FakeEnvironment, DistinguishesUndefinedFromEmptyVariables) {
  kit::FakeEnvironment env;
  env.variables["EMPTY"] = "";
  EXPECT_EQ(env.getenv("EMPTY"), std::optional<std::string>(""));
  EXPECT_EQ(env.getenv("MISSING"), std::nullopt);
  env.sleep(std::chrono::seconds(1));
  EXPECT_EQ(env.now().time_since_epoch(), std::chrono::seconds(1));
}

}  // namespace
