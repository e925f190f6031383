/*
 * Quote walks the text one UTF-8 sequence at a time with utf8proc_iterate. Each code point is
 * written as a backslash letter, as its raw bytes when printable, or as a hex escape sized to its
 * value.
 */
#include "kit/cli/quote.hpp"

#include <cstdio>

#include <utf8proc.h>

#include "kit/core/json_text.hpp"

namespace kit::cli {

namespace {

bool isPrintable(utf8proc_int32_t codepoint) {
  // Within ASCII only 0x20 through 0x7e count as printable. Tab, DEL and the other controls do
  // not.
  if (codepoint < 0x80) return codepoint >= 0x20 && codepoint < 0x7f;
  // Beyond ASCII, letters, marks, numbers, punctuation and symbols are printable. Separators
  // (including non-ASCII spaces), controls, format, private-use and unassigned code points are
  // not.
  switch (utf8proc_category(codepoint)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
    case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD:
    case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE:
    case UTF8PROC_CATEGORY_PI:
    case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO:
    case UTF8PROC_CATEGORY_SM:
    case UTF8PROC_CATEGORY_SC:
    case UTF8PROC_CATEGORY_SK:
    case UTF8PROC_CATEGORY_SO:
      return true;
    default:
      return false;
  }
}

void appendHex(std::string& out, const char* format, unsigned value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, format, value);
  out += buffer;
}

}  // namespace

std::string Quote(std::string_view text) {
  std::string out = "\"";
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  std::size_t pos = 0;
  while (pos < text.size()) {
    utf8proc_int32_t codepoint = 0;
    const auto length = utf8proc_iterate(bytes + pos, text.size() - pos, &codepoint);
    // An invalid sequence costs one byte, written as \xHH, and decoding resumes at the next byte.
    if (length <= 0) {
      appendHex(out, "\\x%02x", bytes[pos]);
      ++pos;
      continue;
    }
    if (char letter =
            json::EscapeLetter(static_cast<std::uint32_t>(codepoint), "\"\\\a\b\f\n\r\t\v")) {
      out += '\\';
      out += letter;
    } else if (isPrintable(codepoint)) {
      out.append(text.substr(pos, length));
    } else if (codepoint < 0x20 || codepoint == 0x7f) {
      appendHex(out, "\\x%02x", static_cast<unsigned>(codepoint));
    } else if (codepoint < 0x10000) {
      appendHex(out, "\\u%04x", static_cast<unsigned>(codepoint));
    } else {
      appendHex(out, "\\U%08x", static_cast<unsigned>(codepoint));
    }
    pos += static_cast<std::size_t>(length);
  }
  out += '"';
  return out;
}

}  // namespace kit::cli
