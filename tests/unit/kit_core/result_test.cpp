/*
 * Checks that KIT_TRY returns a failed Result from the enclosing function unchanged, and that
 * KIT_TRY_ASSIGN declares or assigns the success value or else returns the error. It also checks
 * that FakeEnvironment tells an unset variable from an empty one, and that Sleep advances its
 * clock.
 */
#include <gtest/gtest.h>

#include <memory>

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
  // For quarter(6), half(6) gives 3, and this second call then fails because 3 is odd.
  return half(*first);
}

TEST(Result, TryPassesTheFirstErrorThrough) {
  EXPECT_EQ(*quarter(8), 2);
  auto odd = quarter(6);
  ASSERT_FALSE(odd);
  EXPECT_EQ(odd.error().message, "odd value");
  EXPECT_EQ(odd.error().kind, kit::Error::Kind::Usage);
}

kit::Result<std::unique_ptr<int>> eighth(int value) {
  KIT_TRY_ASSIGN(int once, half(value));
  KIT_TRY_ASSIGN(const int twice, half(once));
  int thrice = 0;
  KIT_TRY_ASSIGN(thrice, half(twice));
  return std::make_unique<int>(thrice);
}

TEST(Result, TryAssignTakesTheValueOrReturnsTheError) {
  auto whole = eighth(16);
  ASSERT_TRUE(whole);
  EXPECT_EQ(**whole, 2);
  // 7 fails at the first half, 6 at the second (6, then odd 3), and 12 at the third (6, 3).
  for (int odd : {7, 6, 12}) {
    auto broken = eighth(odd);
    ASSERT_FALSE(broken) << odd;
    EXPECT_EQ(broken.error().message, "odd value") << odd;
  }
}

TEST(FakeEnvironment, DistinguishesUndefinedFromEmptyVariables) {
  kit::FakeEnvironment env;
  env.variables["EMPTY"] = "";
  EXPECT_EQ(env.Getenv("EMPTY"), std::optional<std::string>(""));
  EXPECT_EQ(env.Getenv("MISSING"), std::nullopt);
  env.Sleep(std::chrono::seconds(1));
  EXPECT_EQ(env.Now().time_since_epoch(), std::chrono::seconds(1));
}

}  // namespace
