/*
 * Byte-level helpers for JSON text: UTF-8 sequence checks, hex digits, backslash escape letters,
 * and ReplaceInvalidText. That last one walks the text once, tracking only whether it is inside a
 * string, and builds a copy only once a first replacement is needed, splicing unchanged runs
 * between replacements.
 */
#include "kit/core/json_text.hpp"

namespace kit::json {

std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char c = byte(i);
  // The lead byte gives the length: from 0xF0 four, from 0xE0 three, from 0xC0 two; ASCII and
  // continuation bytes give 0.
  std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
  // 0xC0 and 0xC1 can only start overlong forms and leads above 0xF4 pass U+10FFFF; a sequence cut
  // off by the text's end is invalid too.
  if (length == 0 || c > 0xF4 || c == 0xC0 || c == 0xC1 || i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  unsigned char c1 = byte(i + 1);
  // After E0 a second byte below A0 is overlong; after ED one from A0 encodes a surrogate.
  if (length == 3 && ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0))) return 0;
  // After F0 a second byte below 90 is overlong; after F4 one from 90 passes U+10FFFF.
  if (length == 4 && ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90))) return 0;
  return length;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char EscapeLetter(std::uint32_t c, std::string_view escapable) {
  static constexpr std::string_view kCharacters = "\a\b\f\n\r\t\v\"\\";
  static constexpr std::string_view kLetters = "abfnrtv\"\\";
  // c is narrowed to char only after the check that it is ASCII.
  if (c >= 0x80 || escapable.find(static_cast<char>(c)) == std::string_view::npos) return 0;
  const auto at = kCharacters.find(static_cast<char>(c));
  // The two tables line up by position, e.g. '\n' at index 3 gives 'n'.
  return at == std::string_view::npos ? 0 : kLetters[at];
}

namespace {

// The code unit of a "\uXXXX" escape at text[i], or -1.
int escapedUnit(std::string_view text, std::size_t i) {
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  int unit = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    int digit = HexDigitValue(text[k]);
    if (digit < 0) return -1;
    // Four hex digits accumulate big-endian, e.g. D,8,3,D gives 0xD83D.
    unit = unit * 16 + digit;
  }
  return unit;
}

bool isHighSurrogate(int unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(int unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::optional<std::string> ReplaceInvalidText(std::string_view text) {
  std::string out;
  std::size_t copied = 0;  // text before this is already in `out`
  auto replace = [&](std::size_t from, std::size_t to, std::string_view with) {
    out.append(text.substr(copied, from - copied));
    out.append(with);
    copied = to;
  };
  bool inString = false;
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (!inString) {
      inString = c == '"';
      ++i;
    } else if (c == '"') {
      inString = false;
      ++i;
    } else if (c == '\\') {
      int unit = escapedUnit(text, i);
      if (unit < 0) {
        i += 2;  // another escape; a malformed one is the parser's to report
      } else if (isHighSurrogate(unit) && isLowSurrogate(escapedUnit(text, i + 6))) {
        i += 12;
      } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
        replace(i, i + 6, "\\ufffd");
        i += 6;
      } else {
        i += 6;
      }
    } else if (c < 0x80) {
      ++i;
    } else if (std::size_t length = Utf8SequenceLength(text, i); length > 0) {
      i += length;
    } else {
      // Each byte that starts no valid sequence is replaced on its own and scanning resumes at the
      // next byte.
      replace(i, i + 1, "\xEF\xBF\xBD");
      ++i;
    }
  }
  // With nothing replaced, no copy is made.
  if (copied == 0 && out.empty()) return std::nullopt;
  out.append(text.substr(copied));
  return out;
}

}  // namespace kit::json
