// Base64 with the standard alphabet (A-Z a-z 0-9 + /), padded with "=" or not.
#pragma once

#include <string>
#include <string_view>

#include "kit/core/result.hpp"

namespace kit::encoding {

// Padded encoding: the length of the result is a multiple of four.
std::string Base64Encode(std::string_view bytes);
// The same without trailing "=".
std::string Base64EncodeUnpadded(std::string_view bytes);

// Decodes padded text: its length must be a multiple of four and "=" may appear
// only as the one or two last characters. Line breaks (\r, \n) are skipped.
// An error names the offending input position: "illegal base64 data at input byte N".
Result<std::string> Base64Decode(std::string_view text);
// Decodes text without padding; any "=" is illegal.
Result<std::string> Base64DecodeUnpadded(std::string_view text);

}  // namespace kit::encoding
