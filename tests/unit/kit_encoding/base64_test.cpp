/*
 * Runs standard Base64 test vectors through padded and unpadded encoding and decoding. It then
 * checks that decoding skips CR and LF but fails on anything else, with a message naming the
 * offending byte's index.
 */
#include "kit/encoding/base64.hpp"

#include <gtest/gtest.h>

namespace kit::encoding {
namespace {

struct Vector {
  std::string bytes;
  std::string padded;
  std::string unpadded;
};

// Bytes left over after whole 3-byte groups set the tail: 1 leftover byte gives 2 characters plus
// "==", and 2 give 3 characters plus "=". The last entry covers + and / and an embedded zero byte,
// hence its explicit length of 4.
const Vector kVectors[] = {
    {"", "", ""},
    {"f", "Zg==", "Zg"},
    {"fo", "Zm8=", "Zm8"},
    {"foo", "Zm9v", "Zm9v"},
    {"foob", "Zm9vYg==", "Zm9vYg"},
    {"fooba", "Zm9vYmE=", "Zm9vYmE"},
    {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
    {"nc:nc", "bmM6bmM=", "bmM6bmM"},
    {"cf:", "Y2Y6", "Y2Y6"},
    {std::string("\xfb\xff\x00\x3e", 4), "+/8APg==", "+/8APg"},
};

TEST(Base64, EncodesAndDecodesBothForms) {
  for (const auto& v : kVectors) {
    EXPECT_EQ(Base64Encode(v.bytes), v.padded) << v.bytes;
    EXPECT_EQ(Base64EncodeUnpadded(v.bytes), v.unpadded) << v.bytes;
    EXPECT_EQ(Base64Decode(v.padded).value(), v.bytes) << v.padded;
    EXPECT_EQ(Base64DecodeUnpadded(v.unpadded).value(), v.bytes) << v.unpadded;
  }
}

TEST(Base64, DecodingSkipsLineBreaks) {
  EXPECT_EQ(Base64Decode("Zm9v\r\nYmFy\n").value(), "foobar");
}

TEST(Base64, RejectsMalformedTextNamingTheByte) {
  struct Case {
    std::string text;
    bool padded;
    std::string message;
  };
  // The index is where decoding gives up. For an incomplete group this is the group's first
  // character, such as 0 in "Zm9" and 4 in "Zm9vY". For a bad or misplaced character it is that
  // character's own position.
  const Case cases[] = {
      {"Zm9", true, "illegal base64 data at input byte 0"},     // incomplete group
      {"Zm9vY", true, "illegal base64 data at input byte 4"},   // incomplete group
      {"Zm-v", true, "illegal base64 data at input byte 2"},    // URL-safe alphabet
      {"Zg=a", true, "illegal base64 data at input byte 2"},    // padding inside
      {"Z===", true, "illegal base64 data at input byte 1"},    // too much padding
      {"Zm8=", false, "illegal base64 data at input byte 3"},   // padding not allowed
      {"Zm9vY", false, "illegal base64 data at input byte 4"},  // one character left over
  };
  for (const auto& c : cases) {
    auto decoded = c.padded ? Base64Decode(c.text) : Base64DecodeUnpadded(c.text);
    ASSERT_FALSE(decoded) << c.text;
    EXPECT_EQ(decoded.error().message, c.message) << c.text;
  }
}

}  // namespace
}  // namespace kit::encoding
