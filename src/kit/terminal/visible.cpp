#include "kit/terminal/visible.hpp"

#include <algorithm>
#include <array>

#include "kit/terminal/color.hpp"

namespace kit::terminal {
namespace {

constexpr unsigned char kEscape = 0x1B;
constexpr unsigned char kC1Lead = 0xC2;  // UTF-8 lead byte of U+0080..U+00BF

// Bytes that may start something to escape.
constexpr auto kSuspect = [] {
  std::array<bool, 256> suspect{};
  for (int c = 0; c < 0x20; ++c) suspect[c] = c != '\t' && c != '\n';
  suspect[0x7F] = true;
  suspect[kC1Lead] = true;
  return suspect;
}();

bool isC1At(std::string_view text, std::size_t i) {
  if (static_cast<unsigned char>(text[i]) != kC1Lead || i + 1 >= text.size()) return false;
  const auto next = static_cast<unsigned char>(text[i + 1]);
  return next >= 0x80 && next <= 0x9F;
}

// Length of the plug-in's own colour sequence at text[i], 0 when there is none.
std::size_t ownColorAt(std::string_view text, std::size_t i) {
  std::string_view rest = text.substr(i);
  if (rest.starts_with("\x1b[0m")) return 4;
  std::size_t length = 2;  // ESC "["
  if (!rest.starts_with("\x1b[")) return 0;
  if (rest.substr(length).starts_with("1;")) length += 2;
  static constexpr std::array<std::string_view, 6> kCodes = {"31", "32", "33", "35", "36", "39"};
  const std::string_view code = rest.substr(length, 2);
  if (std::find(kCodes.begin(), kCodes.end(), code) == kCodes.end()) return 0;
  length += 2;
  return rest.substr(length).starts_with("m") ? length + 1 : 0;
}

void appendEscape(std::string& out, unsigned code) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u00";
  out.push_back(kHex[code >> 4]);
  out.push_back(kHex[code & 0xF]);
}

}  // namespace

bool NeedsVisibleEscapes(std::string_view text) {
  const bool colored = ColorsActive();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!kSuspect[byte]) continue;
    if (byte == kC1Lead) {
      if (isC1At(text, i)) return true;
      continue;
    }
    if (byte == kEscape && colored) {
      if (const std::size_t own = ownColorAt(text, i); own > 0) {
        i += own - 1;
        continue;
      }
    }
    return true;
  }
  return false;
}

std::string Visible(std::string_view text) {
  if (!NeedsVisibleEscapes(text)) return std::string(text);
  const bool colored = ColorsActive();
  std::string out;
  out.reserve(text.size() + 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!kSuspect[byte]) {
      out.push_back(text[i]);
      continue;
    }
    if (byte == kC1Lead) {
      if (isC1At(text, i)) {
        appendEscape(out, static_cast<unsigned char>(text[++i]));
      } else {
        out.push_back(text[i]);
      }
      continue;
    }
    if (byte == kEscape && colored) {
      if (const std::size_t own = ownColorAt(text, i); own > 0) {
        out.append(text.substr(i, own));
        i += own - 1;
        continue;
      }
    }
    appendEscape(out, byte);
  }
  return out;
}

}  // namespace kit::terminal
