// Small helpers over plain text.
#pragma once

#include <string_view>

namespace kit {

// White space as the C locale counts it.
inline constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

// The text without the leading and trailing characters that are in `space`.
constexpr std::string_view Trim(std::string_view text, std::string_view space = kWhiteSpace) {
  const auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace kit
