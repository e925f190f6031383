/*
 * Serializes Value trees, and values written one call at a time, as JSON text whose strings never
 * carry raw control characters, U+2028, U+2029 or the characters <, > and &. appendValue recurses
 * over a Value, sending strings through appendQuoted, floats through FormatFloat, and binaries
 * tagged by Raw through appendRaw, which re-lays out JSON text already written. TextWriter gives
 * the same layout as it goes: a stack of per-container emptiness flags decides commas and line
 * breaks, and Key sets a flag so the next value follows the colon directly. A negative indent
 * means compact output on one line.
 */
#include "kit/core/json_writer.hpp"

#include "kit/core/json_text.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kit::json {
namespace {

// The binary subtype that marks a Value made by Raw; a binary without it is written as null.
constexpr std::uint64_t kRawSubtype = 0x52;

void appendIndent(std::string& out, int indent, int depth) {
  out.push_back('\n');
  // Each level adds `indent` spaces: indent 2 at depth 3 gives a newline and 6 spaces.
  out.append(static_cast<std::size_t>(indent * depth), ' ');
}

// A C1 control character (U+0080 to U+009F) in UTF-8: a terminal would obey
// it, so it is written as an escape like the C0 controls and DEL.
bool isC1(std::string_view sequence) {
  return sequence.size() == 2 && static_cast<unsigned char>(sequence[0]) == 0xC2 &&
         static_cast<unsigned char>(sequence[1]) >= 0x80 &&
         static_cast<unsigned char>(sequence[1]) <= 0x9F;
}

// ASCII written unescaped inside a string.
constexpr auto kPlain = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x7F; ++c) plain[c] = true;
  for (unsigned char c : {'"', '\\', '<', '>', '&'}) plain[c] = false;
  return plain;
}();

bool isPlain(unsigned char c) {
  return kPlain[c];
}

// The end of the run of plain characters that starts at `i`. Where SSE2 is
// there, 16 bytes are looked at a time; a tail of a text of 16 bytes or more
// is looked at as the text's last 16 bytes.
std::size_t plainRunEnd(std::string_view text, std::size_t i) {
#if defined(__SSE2__)
  const auto unplainBits = [](const char* at) {
    const __m128i space = _mm_set1_epi8(0x20);
    const auto is = [](__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // Signed: below the space are the C0 controls and every byte from 0x80.
    __m128i unplain = _mm_or_si128(_mm_cmplt_epi8(bytes, space), is(bytes, 0x7F));
    unplain = _mm_or_si128(unplain, _mm_or_si128(is(bytes, '"'), is(bytes, '\\')));
    unplain = _mm_or_si128(unplain, _mm_or_si128(is(bytes, '<'), is(bytes, '>')));
    unplain = _mm_or_si128(unplain, is(bytes, '&'));
    return static_cast<unsigned>(_mm_movemask_epi8(unplain));
  };
  // Whole 16-byte blocks first; the lowest set bit of the mask is the first byte that is not
  // plain.
  for (; i + 16 <= text.size(); i += 16) {
    if (const unsigned found = unplainBits(text.data() + i); found != 0) {
      return i + static_cast<std::size_t>(std::countr_zero(found));
    }
  }
  // A tail shorter than 16 bytes is read as the text's last 16 bytes, so no load passes the end:
  // for 20 bytes and i = 16, last is 4 and the mask shifts right by 12, making bit 0 byte 16.
  if (i < text.size() && text.size() >= 16) {
    const std::size_t last = text.size() - 16;
    // Bytes before `i` were looked at already.
    const unsigned found = unplainBits(text.data() + last) >> (i - last);
    if (found == 0) return text.size();
    return i + static_cast<std::size_t>(std::countr_zero(found));
  }
#endif
  while (i < text.size() && isPlain(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

void appendEscaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < text.size();) {
    // Characters written as they are go out in one piece.
    const std::size_t plain = plainRunEnd(text, i);
    if (plain > i) {
      out.append(text.data() + i, plain - i);
      i = plain;
      continue;
    }
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (char letter = EscapeLetter(c, "\"\\\b\f\n\r\t")) {
        out.push_back('\\');
        out.push_back(letter);
      } else if (c < 0x20 || c == 0x7F || c == '<' || c == '>' || c == '&') {
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
      } else {
        out.push_back(static_cast<char>(c));
      }
      ++i;
      continue;
    }
    std::size_t length = Utf8SequenceLength(text, i);
    if (length == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    std::string_view sequence = text.substr(i, length);
    if (isC1(sequence)) {
      out += "\\u00";
      out.push_back(kHex[static_cast<unsigned char>(sequence[1]) >> 4]);
      out.push_back(kHex[static_cast<unsigned char>(sequence[1]) & 0xF]);
    } else if (sequence == "\xE2\x80\xA8") {
      out += "\\u2028";
    } else if (sequence == "\xE2\x80\xA9") {
      out += "\\u2029";
    } else {
      out.append(sequence);
    }
    i += length;
  }
}

void appendQuoted(std::string& out, std::string_view text) {
  out.push_back('"');
  appendEscaped(out, text);
  out.push_back('"');
}

// Re-lays out JSON text: white space outside strings is dropped, structure is
// indented like written values, literals are copied, and "<", ">", "&" inside
// strings are escaped.
void appendRaw(std::string& out, std::string_view text, int indent, int depth) {
  bool needsIndentBeforeValue = false;  // after an opening bracket
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    // The first character after an opening bracket decides: a closing bracket makes {} or [] on
    // one line, anything else starts an indented line.
    if (needsIndentBeforeValue) {
      needsIndentBeforeValue = false;
      if (c == '}' || c == ']') {
        --depth;
        out.push_back(c);
        continue;
      }
      appendIndent(out, indent, depth);
    }
    switch (c) {
      case '{':
      case '[':
        out.push_back(c);
        // In compact mode depth never changes and no line breaks are written.
        if (indent >= 0) {
          ++depth;
          needsIndentBeforeValue = true;
        }
        break;
      case '}':
      case ']':
        if (indent >= 0) appendIndent(out, indent, --depth);
        out.push_back(c);
        break;
      case ',':
        out.push_back(',');
        if (indent >= 0) appendIndent(out, indent, depth);
        break;
      case ':':
        out.push_back(':');
        if (indent >= 0) out.push_back(' ');
        break;
      case '"': {
        out.push_back('"');
        for (++i; i < text.size(); ++i) {
          char s = text[i];
          // A backslash and the character after it are copied as a pair, so an escaped quote does
          // not end the string.
          if (s == '\\' && i + 1 < text.size()) {
            out.push_back(s);
            out.push_back(text[++i]);
          } else if (s == '"') {
            break;
          } else if (s == '<') {
            out += "\\u003c";
          } else if (s == '>') {
            out += "\\u003e";
          } else if (s == '&') {
            out += "\\u0026";
          } else if (static_cast<unsigned char>(s) < 0x20 || s == '\x7F' ||
                     isC1(text.substr(i, 2))) {
            // Control characters, C1 included, never reach a terminal raw.
            static constexpr char kHex[] = "0123456789abcdef";
            const auto code = static_cast<unsigned char>(s == '\xC2' ? text[++i] : s);
            out += "\\u00";
            out.push_back(kHex[code >> 4]);
            out.push_back(kHex[code & 0xF]);
          } else {
            out.push_back(s);
          }
        }
        out.push_back('"');
        break;
      }
      default:
        // Numbers and the literals true, false and null are copied character by character.
        out.push_back(c);
    }
  }
}

// The members of an array or object between its brackets, one a line when
// indenting; an empty one closes at once.
template <class Members, class AppendMember>
void appendMembers(std::string& out, const Members& members, char open, char close, int indent,
                   int depth, AppendMember appendMember) {
  out.push_back(open);
  bool first = true;
  for (const auto& member : members) {
    if (!first) out.push_back(',');
    first = false;
    // Members sit one level deeper than their brackets.
    if (indent >= 0) appendIndent(out, indent, depth + 1);
    appendMember(member);
  }
  // The closing bracket gets its own line only after a member, so empty containers print as [] or
  // {}.
  if (!first && indent >= 0) appendIndent(out, indent, depth);
  out.push_back(close);
}

void appendValue(std::string& out, const Value& value, int indent, int depth) {
  switch (value.type()) {
    case Value::value_t::null:
    // A discarded value has no JSON form and is written as null.
    case Value::value_t::discarded:
      out += "null";
      break;
    case Value::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      break;
    case Value::value_t::number_integer:
      out += std::to_string(value.get<std::int64_t>());
      break;
    case Value::value_t::number_unsigned:
      out += std::to_string(value.get<std::uint64_t>());
      break;
    case Value::value_t::number_float:
      out += FormatFloat(value.get<double>());
      break;
    case Value::value_t::string:
      appendQuoted(out, value.get_ref<const std::string&>());
      break;
    case Value::value_t::binary:
      // Only binaries made by Raw are written, as their JSON text; other binary data becomes null.
      if (IsRaw(value)) {
        appendRaw(out, RawText(value), indent, depth);
      } else {
        out += "null";
      }
      break;
    case Value::value_t::array:
      appendMembers(out, value, '[', ']', indent, depth,
                    [&](const Value& element) { appendValue(out, element, indent, depth + 1); });
      break;
    case Value::value_t::object:
      appendMembers(out, value.items(), '{', '}', indent, depth, [&](const auto& item) {
        appendQuoted(out, item.key());
        out += indent >= 0 ? ": " : ":";
        appendValue(out, item.value(), indent, depth + 1);
      });
      break;
  }
}

}  // namespace

// The text is stored as bytes of a binary tagged with kRawSubtype, so appendValue re-lays it out
// instead of quoting it; it is not checked for valid JSON here.
Value Raw(std::string_view jsonText) {
  return Value::binary(Value::binary_t::container_type(jsonText.begin(), jsonText.end()),
                       kRawSubtype);
}

bool IsRaw(const Value& value) {
  return value.is_binary() && value.get_binary().has_subtype() &&
         value.get_binary().subtype() == kRawSubtype;
}

std::string RawText(const Value& value) {
  // Expects a binary value, as IsRaw confirms.
  const auto& bytes = value.get_binary();
  return std::string(bytes.begin(), bytes.end());
}

std::string Write(const Value& value, int indent, int depth) {
  std::string out;
  appendValue(out, value, indent, depth);
  return out;
}

TextWriter::TextWriter(std::string& out, int indent, int depth)
    : out_(out), indent_(indent), depth_(depth) {}

void TextWriter::beforeValue() {
  // A value right after Key follows its colon, with no comma or line break.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  // At top level there is no container, so no separator.
  if (empty_.empty()) return;
  // The flag is true while a container has no member: the first member gets no comma, each later
  // one does.
  if (!empty_.back()) out_.push_back(',');
  empty_.back() = false;
  if (indent_ >= 0) appendIndent(out_, indent_, depth_);
}

TextWriter& TextWriter::open(char bracket) {
  beforeValue();
  out_.push_back(bracket);
  empty_.push_back(true);
  // Members are indented one level deeper; close undoes this before writing its bracket.
  ++depth_;
  return *this;
}

TextWriter& TextWriter::close(char bracket) {
  --depth_;
  // Each close must match an earlier open, whose flag it pops; a container that stayed empty
  // closes on the same line.
  if (!empty_.back() && indent_ >= 0) appendIndent(out_, indent_, depth_);
  empty_.pop_back();
  out_.push_back(bracket);
  return *this;
}

TextWriter& TextWriter::BeginObject() {
  return open('{');
}

TextWriter& TextWriter::EndObject() {
  return close('}');
}

TextWriter& TextWriter::BeginArray() {
  return open('[');
}

TextWriter& TextWriter::EndArray() {
  return close(']');
}

TextWriter& TextWriter::Key(std::string_view name) {
  beforeValue();
  appendQuoted(out_, name);
  out_ += indent_ >= 0 ? ": " : ":";
  afterKey_ = true;
  return *this;
}

TextWriter& TextWriter::String(std::string_view text) {
  beforeValue();
  appendQuoted(out_, text);
  return *this;
}

TextWriter& TextWriter::Integer(std::int64_t number) {
  beforeValue();
  // 24 characters hold any int64: up to 19 digits and a sign.
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out_.append(digits, end);
  return *this;
}

TextWriter& TextWriter::Null() {
  beforeValue();
  out_ += "null";
  return *this;
}

std::string Quote(std::string_view text) {
  std::string out;
  appendQuoted(out, text);
  return out;
}

void AppendEscaped(std::string& out, std::string_view text) {
  appendEscaped(out, text);
}

std::string FormatFloat(double value) {
  // NaN and infinities have no JSON form and are written as null.
  if (std::isnan(value) || std::isinf(value)) return "null";
  char buffer[64];
  double magnitude = std::fabs(value);
  // Magnitudes below 1e-6 or from 1e21 use exponent form, the rest fixed; zero stays fixed as "0".
  bool exponent = magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21);
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value,
                    exponent ? std::chars_format::scientific : std::chars_format::fixed);
  // On a to_chars error the text is empty.
  std::string text(buffer, ec == std::errc() ? end : buffer);
  if (exponent) {
    // e-07 becomes e-7, as the host tool writes it.
    std::size_t n = text.size();
    // Only a zero right after "e-" in a two-digit exponent goes: 1e-7 prints as "1e-07", then
    // "1e-7"; "1e+21" is kept.
    if (n >= 4 && text[n - 4] == 'e' && text[n - 3] == '-' && text[n - 2] == '0') {
      text.erase(n - 2, 1);
    }
  }
  return text;
}

std::string_view KindName(const Value& value, const KindNames& names) {
  // All number kinds share one name; anything unmatched, binary and discarded included, gets
  // names.null.
  if (value.is_number()) return names.number;
  if (value.is_string()) return names.string;
  if (value.is_boolean()) return names.boolean;
  if (value.is_array()) return names.array;
  if (value.is_object()) return names.object;
  return names.null;
}

}  // namespace kit::json
