// A reader of plain JSON text for hot paths: it walks the text once, without
// copying it, and calls a handler's events (the interface of RapidJSON's
// event handlers, numbers given as their text). It takes only the plain
// shape: ASCII strings without escapes, numbers without an exponent and at
// most kLongestPlainNumber characters long. On anything else, as on a
// grammar error or a handler that returns false, it returns false; the
// caller then reads the text another way, which decides the result. Where it
// returns true, the events are those RapidJSON's reader gives for the text.
// Strings are handed over where they stand in the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kit::json {

// Longer numbers, which another reader might refuse as too large, are left
// to it.
inline constexpr std::size_t kLongestPlainNumber = 300;

namespace scan_detail {

inline bool isSpace(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}
inline bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

inline const char* skipSpace(const char* p, const char* end) {
  while (p < end && isSpace(*p)) ++p;
  return p;
}

// The first byte at or after `p` that ends a plain string run: a quote, a
// backslash, a control character or a byte outside ASCII; `end` for none.
inline const char* stringRunEnd(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(0x20);
  while (end - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Compared as signed bytes, those outside ASCII are below 0x20 too.
    const __m128i stops =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                     _mm_cmplt_epi8(bytes, space));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
    if (mask != 0) return p + __builtin_ctz(mask);
    p += 16;
  }
#endif
  for (; p < end; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) return p;
  }
  return end;
}

// A plain string starting after its opening quote; nullptr unless it is one.
inline const char* scanString(const char* p, const char* end, std::string_view& text) {
  const char* stop = stringRunEnd(p, end);
  if (stop == end || *stop != '"') return nullptr;
  text = std::string_view(p, static_cast<std::size_t>(stop - p));
  return stop + 1;
}

// A number of the plain shape; nullptr unless it is one.
inline const char* scanNumber(const char* p, const char* end) {
  const char* start = p;
  if (p < end && *p == '-') ++p;
  if (p == end || !isDigit(*p)) return nullptr;
  if (*p++ != '0') {
    while (p < end && isDigit(*p)) ++p;
  }
  if (p < end && *p == '.') {
    ++p;
    if (p == end || !isDigit(*p)) return nullptr;
    while (p < end && isDigit(*p)) ++p;
  }
  if (p < end && (*p == 'e' || *p == 'E')) return nullptr;
  if (static_cast<std::size_t>(p - start) > kLongestPlainNumber) return nullptr;
  return p;
}

inline const char* scanWord(const char* p, const char* end, std::string_view word) {
  if (static_cast<std::size_t>(end - p) < word.size() || std::string_view(p, word.size()) != word)
    return nullptr;
  return p + word.size();
}

}  // namespace scan_detail

template <class Handler>
bool ScanPlainJSON(std::string_view json, Handler& handler) {
  using namespace scan_detail;
  struct Open {
    bool object;
    std::uint32_t count;
  };
  std::vector<Open> open;
  open.reserve(16);
  const char* p = json.data();
  const char* const end = p + json.size();
  // A value is expected at p; after it, the container's separator or end.
  for (;;) {
    p = skipSpace(p, end);
    if (p == end) return false;
    bool closed = true;  // whether a whole value was read (not a container opened)
    switch (*p) {
      case '{':
      case '[': {
        const bool object = *p == '{';
        if (!(object ? handler.StartObject() : handler.StartArray())) return false;
        p = skipSpace(p + 1, end);
        if (p < end && *p == (object ? '}' : ']')) {
          if (!(object ? handler.EndObject(0) : handler.EndArray(0))) return false;
          ++p;
        } else {
          open.push_back({object, 0});
          closed = false;
        }
        break;
      }
      case '"': {
        std::string_view text;
        p = scanString(p + 1, end, text);
        if (p == nullptr) return false;
        if (!handler.String(text.data(), static_cast<unsigned>(text.size()), false)) return false;
        break;
      }
      case 't':
        p = scanWord(p, end, "true");
        if (p == nullptr || !handler.Bool(true)) return false;
        break;
      case 'f':
        p = scanWord(p, end, "false");
        if (p == nullptr || !handler.Bool(false)) return false;
        break;
      case 'n':
        p = scanWord(p, end, "null");
        if (p == nullptr || !handler.Null()) return false;
        break;
      default: {
        const char* start = p;
        p = scanNumber(p, end);
        if (p == nullptr) return false;
        if (!handler.RawNumber(start, static_cast<unsigned>(p - start), false)) return false;
        break;
      }
    }
    // After a whole value: close what ends here, then find the next value.
    while (closed) {
      if (open.empty()) return skipSpace(p, end) == end;
      Open& inner = open.back();
      ++inner.count;
      p = skipSpace(p, end);
      if (p == end) return false;
      if (*p == ',') {
        ++p;
        break;
      }
      if (*p != (inner.object ? '}' : ']')) return false;
      ++p;
      const std::uint32_t count = inner.count;
      const bool object = inner.object;
      open.pop_back();
      if (!(object ? handler.EndObject(count) : handler.EndArray(count))) return false;
    }
    // A member of an object begins with its key.
    if (!open.empty() && open.back().object) {
      p = skipSpace(p, end);
      if (p == end || *p != '"') return false;
      std::string_view key;
      p = scanString(p + 1, end, key);
      if (p == nullptr) return false;
      if (!handler.Key(key.data(), static_cast<unsigned>(key.size()), false)) return false;
      p = skipSpace(p, end);
      if (p == end || *p != ':') return false;
      ++p;
    }
  }
}

}  // namespace kit::json
