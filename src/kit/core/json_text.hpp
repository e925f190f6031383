// Lenient reading of JSON text, as the platform's own decoder reads it: text
// that is not valid Unicode inside strings becomes U+FFFD instead of failing
// the whole document.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kit::json {

// The text with, inside every string (member names included), each byte that
// does not belong to valid UTF-8 replaced by U+FFFD, and each \u escape of a
// UTF-16 surrogate that is not part of a high-low pair replaced by \ufffd.
// nullopt when there is nothing to replace (the usual case, without a copy).
// Text outside strings is left alone: anything odd there is a syntax error.
std::optional<std::string> ReplaceInvalidText(std::string_view text);

}  // namespace kit::json
