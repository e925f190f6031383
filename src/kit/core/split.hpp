// Splitting a text at a separator, for the dotted and colon-separated texts
// the kit reads (versions, tokens, region identifiers).
#pragma once

#include <string_view>
#include <vector>

namespace kit {

// The pieces between separators, empty ones included: "a..b" gives "a", "",
// "b"; an empty text gives one empty piece.
inline std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace kit
