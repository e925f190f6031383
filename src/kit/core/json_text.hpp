// Lenient reading of JSON text, as the platform's own decoder reads it: text
// that is not valid Unicode inside strings becomes U+FFFD instead of failing
// the whole document.
#pragma once

#include <cstddef>
#include <cstdint>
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

// Length of the valid UTF-8 sequence starting at text[i], 0 when invalid
// (overlong forms, surrogates and code points above U+10FFFF included).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i);

// The value of a hexadecimal digit, -1 for any other character.
int HexDigitValue(char c);

// The letter of c's backslash escape when c is among `escapable`: the C forms
// \a \b \f \n \r \t \v of the control characters, and the quote and the
// backslash as themselves. 0 when c has none (a format without \a and \v
// leaves them out of `escapable`).
char EscapeLetter(std::uint32_t c, std::string_view escapable);

}  // namespace kit::json
