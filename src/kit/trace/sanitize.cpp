#include "kit/trace/sanitize.hpp"

#include <re2/re2.h>

#include <cctype>
#include <optional>

#include "kit/core/json_text.hpp"

namespace kit::trace {
namespace {

// Byte-wise matching: text that is not valid UTF-8 is still masked.
RE2::Options latin1() {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingLatin1);
  options.set_log_errors(false);
  return options;
}

// One character of a URI as it stands in the dump: a plain byte, a JSON escape
// ("\/", "\u002f", ...) or, inside a URI that is itself percent-encoded, a
// "%XX" escape. `c` is the character meant (0 for one beyond ASCII).
struct Unit {
  char c;
  std::size_t length;
};

Unit unitAt(std::string_view text, std::size_t i, bool percentEncoded) {
  const char first = text[i];
  if (first == '\\' && i + 1 < text.size()) {
    const char escaped = text[i + 1];
    if (escaped == 'u' && i + 5 < text.size()) {
      int code = 0;
      for (std::size_t k = 2; k < 6; ++k) {
        const int digit = json::HexDigitValue(text[i + k]);
        if (digit < 0) return {first, 1};
        code = code * 16 + digit;
      }
      return {code < 0x80 ? static_cast<char>(code) : '\0', 6};
    }
    switch (escaped) {
      case '/':
      case '"':
      case '\\':
        return {escaped, 2};
      case 'n':
      case 'r':
      case 't':
      case 'b':
      case 'f':
        return {'\n', 2};  // white space: the end of a URI
      default:
        return {first, 1};
    }
  }
  if (percentEncoded && first == '%' && i + 2 < text.size()) {
    const int high = json::HexDigitValue(text[i + 1]);
    const int low = json::HexDigitValue(text[i + 2]);
    if (high >= 0 && low >= 0) {
      const int code = high * 16 + low;
      return {code < 0x80 ? static_cast<char>(code) : '\0', 3};
    }
  }
  return {first, 1};
}

bool isSchemeChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '.' || c == '-';
}

bool endsAuthority(char c) {
  return c == '/' || c == '?' || c == '#' || c == '"' ||
         std::isspace(static_cast<unsigned char>(c));
}

// When "://" (in any of its encodings) starts at `i` right after a scheme: the
// position just after it, and whether the URI is percent-encoded as a whole
// (its separator then is "%3A%2F%2F").
std::optional<std::pair<std::size_t, bool>> separatorAt(std::string_view text, std::size_t i) {
  if (i == 0 || !isSchemeChar(text[i - 1])) return std::nullopt;
  const bool percentEncoded = text[i] == '%';
  std::size_t at = i;
  for (char expected : {':', '/', '/'}) {
    if (at >= text.size()) return std::nullopt;
    const Unit unit = unitAt(text, at, percentEncoded);
    if (unit.c != expected) return std::nullopt;
    at += unit.length;
  }
  // The scheme starts with a letter.
  std::size_t start = i;
  while (start > 0 && isSchemeChar(text[start - 1])) --start;
  while (start < i && !std::isalpha(static_cast<unsigned char>(text[start]))) ++start;
  if (start == i) return std::nullopt;
  return std::make_pair(at, percentEncoded);
}

// Replaces the password of every URI's user information (scheme://user:secret@host),
// also where the URI is JSON-escaped ("\/", "\u002f") or percent-encoded whole.
// The authority ends at the first "/", "?", "#", quote or white space; the user
// information at the last "@" before that; the password starts after the first
// ":" of the user information, which must come before any "@".
std::string maskUriPasswords(std::string_view text) {
  std::string out;
  std::size_t copied = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ':' && text[i] != '\\' && text[i] != '%') continue;
    const auto separator = separatorAt(text, i);
    if (!separator) continue;
    const auto [authority, percentEncoded] = *separator;
    std::optional<std::size_t> passwordStart;
    std::optional<std::size_t> lastAt;
    std::size_t at = authority;
    while (at < text.size()) {
      const Unit unit = unitAt(text, at, percentEncoded);
      if (endsAuthority(unit.c)) break;
      if (unit.c == '@') {
        if (!passwordStart) break;  // user information without a password
        lastAt = at;
      } else if (unit.c == ':' && !passwordStart && !lastAt) {
        passwordStart = at + unit.length;
      }
      at += unit.length;
    }
    if (!passwordStart || !lastAt) {
      i = authority - 1;
      continue;
    }
    out.append(text.substr(copied, *passwordStart - copied));
    out += kPrivateDataPlaceholder;
    copied = *lastAt;
    i = *lastAt;
  }
  if (copied == 0) return std::string(text);
  out.append(text.substr(copied));
  return out;
}

}  // namespace

std::string Sanitize(std::string_view text) {
  static const RE2 header(R"((?m)^(Authorization|Proxy-Authorization|X-Auth\S*): .*)", latin1());
  static const RE2 parameter(R"((?i)(password|token|apikey|passcode)=[^&]*(&|$))", latin1());
  static const RE2 member(R"re((?i)"([^"]*(password|token|apikey)[^"_]*)"\s*:\s*"[^\,]*")re",
                          latin1());
  // The same members with their whole JSON string value, escapes and commas
  // included, which the expression above cannot reach.
  static const RE2 memberString(
      R"re((?i)"([^"]*(password|token|apikey)[^"_]*)"\s*:\s*"(?:[^"\\]|\\.)*")re", latin1());
  std::string out(text);
  RE2::GlobalReplace(&out, header, R"(\1: [PRIVATE DATA HIDDEN])");
  RE2::GlobalReplace(&out, parameter, R"(\1=[PRIVATE DATA HIDDEN]\2)");
  RE2::GlobalReplace(&out, memberString, R"("\1":"[PRIVATE DATA HIDDEN]")");
  RE2::GlobalReplace(&out, member, R"("\1":"[PRIVATE DATA HIDDEN]")");
  return maskUriPasswords(out);
}

}  // namespace kit::trace
