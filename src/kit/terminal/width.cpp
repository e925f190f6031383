#include "kit/terminal/width.hpp"

#include <string>

#include <utf8proc.h>

#include "kit/terminal/color.hpp"

namespace kit::terminal {
namespace {

std::size_t codepointWidth(utf8proc_int32_t codepoint) {
  if (utf8proc_category(codepoint) == UTF8PROC_CATEGORY_CN) return 0;
  return static_cast<std::size_t>(utf8proc_charwidth(codepoint));
}

}  // namespace

std::size_t DisplayWidth(std::string_view text) {
  std::size_t width = 0;
  std::size_t i = 0;
  const std::size_t size = text.size();
  while (i < size) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (byte >= 0x20 && byte != 0x7f) ++width;
      ++i;
      continue;
    }
    utf8proc_int32_t codepoint = 0;
    const auto length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                                         static_cast<utf8proc_ssize_t>(size - i), &codepoint);
    if (length <= 0) {
      ++width;
      ++i;
      continue;
    }
    width += codepointWidth(codepoint);
    i += static_cast<std::size_t>(length);
  }
  return width;
}

bool PrintableASCII(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c - 0x20) >= 0x5F) return false;
  }
  return true;
}

std::size_t VisibleWidth(std::string_view text) {
  if (text.find('\x1b') == std::string_view::npos) return DisplayWidth(text);
  return DisplayWidth(Decolorize(text));
}

}  // namespace kit::terminal
