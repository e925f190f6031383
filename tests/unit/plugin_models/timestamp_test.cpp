/*
 * Checks that Timestamp parses RFC 3339 text and renders it three ways, compares instants across
 * offsets, has a zero value, and rejects malformed text.
 */
#include <gtest/gtest.h>

#include "plugin/models/timestamp.hpp"

namespace {

using qst::models::Timestamp;

TEST(Timestamp, KeepsTheReceivedOffset) {
  // Text returns the input unchanged. Format drops the fraction and keeps the offset, writing a
  // zero offset as Z. FormatNano keeps at most nine fraction digits and drops trailing zeros, so
  // .500 becomes .5, .000 disappears and .123456789123 becomes .123456789.
  struct Case {
    const char* text;
    const char* shown;  // whole second
    const char* json;   // fraction as needed
  } cases[] = {
      {"2019-03-04T10:11:12Z", "2019-03-04T10:11:12Z", "2019-03-04T10:11:12Z"},
      {"2019-03-04T10:11:12.500+01:00", "2019-03-04T10:11:12+01:00", "2019-03-04T10:11:12.5+01:00"},
      {"2019-03-04T23:59:59.123456789123-05:30", "2019-03-04T23:59:59-05:30",
       "2019-03-04T23:59:59.123456789-05:30"},
      {"2019-03-04T00:00:00.000+00:00", "2019-03-04T00:00:00Z", "2019-03-04T00:00:00Z"},
      {"2020-02-29T00:30:00+23:59", "2020-02-29T00:30:00+23:59", "2020-02-29T00:30:00+23:59"},
      {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"},
  };
  for (const auto& c : cases) {
    auto t = Timestamp::Parse(c.text);
    ASSERT_TRUE(t.has_value()) << c.text;
    EXPECT_EQ(t->Text(), c.text);
    EXPECT_EQ(t->Format(), c.shown);
    EXPECT_EQ(t->FormatNano(), c.json);
  }
}

TEST(Timestamp, ComparesInstantsAcrossZones) {
  auto utc = Timestamp::Parse("2019-03-04T08:00:00Z").value();
  auto plusTwo = Timestamp::Parse("2019-03-04T10:00:00+02:00").value();
  auto later = Timestamp::Parse("2019-03-04T08:00:00.000000001Z").value();
  // 10:00 at +02:00 is 08:00 UTC, so Equal compares instants rather than written fields; a single
  // nanosecond later already counts as After.
  EXPECT_TRUE(utc.Equal(plusTwo));
  EXPECT_EQ(utc.UnixSeconds(), 1551686400);
  EXPECT_TRUE(later.After(plusTwo));
  EXPECT_TRUE(plusTwo.Before(later));
  EXPECT_FALSE(utc.After(plusTwo));
  // A default Timestamp formats as the first second of year 1 in UTC and sorts before these times.
  EXPECT_TRUE(Timestamp().Before(utc));
  EXPECT_EQ(Timestamp().Format(), "0001-01-01T00:00:00Z");
}

TEST(Timestamp, RejectsTextThatIsNotRFC3339) {
  const char* cases[] = {
      "",
      "2019-03-04",
      "2019-03-04 10:11:12Z",
      "2019-03-04t10:11:12Z",
      "2019-03-04T10:11:12z",
      "2019-03-04T10:11:12",
      "2019-3-04T10:11:12Z",
      "2019-02-29T10:11:12Z",
      "2019-04-31T10:11:12Z",
      "2019-13-01T10:11:12Z",
      "2019-03-04T24:00:00Z",
      "2019-03-04T10:60:00Z",
      "2019-03-04T10:11:60Z",
      "2019-03-04T10:11:12.Z",
      "2019-03-04T10:11:12+0100",
      "2019-03-04T10:11:12+01",
      "2019-03-04T10:11:12+24:00",
      "2019-03-04T10:11:12Z trailing",
      "+019-03-04T10:11:12Z",
  };
  // Each text breaks one rule: a lowercase t or z, no offset, a short month field, a day not in
  // the month, hour 24, minute or second 60, an empty fraction, an offset without a colon or
  // minutes or at 24:00, trailing text, or a sign before the year.
  for (const char* text : cases) EXPECT_FALSE(Timestamp::Parse(text).has_value()) << text;
}

}  // namespace
