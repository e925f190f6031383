// Masking of secrets in traced text.
#pragma once

#include <string>
#include <string_view>

namespace kit::trace {

inline constexpr std::string_view kPrivateDataPlaceholder = "[PRIVATE DATA HIDDEN]";

// The text with every secret replaced by "[PRIVATE DATA HIDDEN]":
// - the value of header lines named "Authorization" or "Proxy-Authorization",
//   or starting "X-Auth";
// - the value of a password, token, apikey or passcode parameter (any letter
//   case, also at the end of a longer name) up to the next "&" or the end;
// - the text value of a JSON member whose key contains password, token or
//   apikey with no underscore after that word (with everything up to the last
//   double quote before the next comma), commas and escaped quotes inside the
//   value included;
// - the password of a URI's user information (scheme://user:password@host).
std::string Sanitize(std::string_view text);

}  // namespace kit::trace
