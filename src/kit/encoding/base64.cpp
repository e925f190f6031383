/*
 * Encodes bytes as standard base64 and decodes it back; the public functions differ only in
 * whether "=" padding is written or required. Encoding packs each three input bytes into a 24-bit
 * group and writes four six-bit indices into the alphabet, and a last one or two bytes give two or
 * three characters plus optional padding. Decoding first drops line breaks while recording where
 * each remaining character stood, checks the padding when padded, then shifts six-bit values into
 * an accumulator and emits a byte whenever eight bits are available. Each decoding error names a
 * position in the text as given.
 */
#include "kit/encoding/base64.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace kit::encoding {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every entry starts at -1, so any byte outside the alphabet, "=" included, decodes as illegal;
// each alphabet character maps to its index 0 to 63.
constexpr std::array<int, 256> makeDecodeTable() {
  std::array<int, 256> table{};
  for (auto& entry : table) entry = -1;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
  }
  return table;
}

constexpr std::array<int, 256> kDecodeTable = makeDecodeTable();

std::string encode(std::string_view bytes, bool pad) {
  std::string out;
  // Room for the padded length, four characters per started group of three bytes: 5 bytes give (5
  // + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  auto byte = [&](std::size_t k) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k]));
  };
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    out.push_back(kAlphabet[group >> 18 & 63]);
    out.push_back(kAlphabet[group >> 12 & 63]);
    out.push_back(kAlphabet[group >> 6 & 63]);
    out.push_back(kAlphabet[group & 63]);
  }
  std::size_t rest = bytes.size() - i;
  if (rest == 0) return out;
  // The missing low bytes count as zero. One byte "M" (0x4D) gives the group 0x4D0000, whose top
  // indices 19 and 16 are "TQ", then "==" when padded.
  std::uint32_t group = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0);
  out.push_back(kAlphabet[group >> 18 & 63]);
  out.push_back(kAlphabet[group >> 12 & 63]);
  if (rest == 2) out.push_back(kAlphabet[group >> 6 & 63]);
  if (pad) out.append(rest == 2 ? 1 : 2, '=');
  return out;
}

tl::unexpected<Error> illegalAt(std::size_t position) {
  return Fail("illegal base64 data at input byte " + std::to_string(position), Error::Kind::Decode);
}

Result<std::string> decode(std::string_view text, bool padded) {
  // The significant characters and their input positions, so that an error
  // names the offending byte of the text as given.
  std::string symbols;
  std::vector<std::size_t> positions;
  symbols.reserve(text.size());
  positions.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') continue;
    symbols.push_back(text[i]);
    positions.push_back(i);
  }
  std::size_t length = symbols.size();
  // Unpadded text keeps every character as data, so any "=" reaches the table lookup and fails
  // there.
  std::size_t dataLength = length;
  if (padded) {
    std::size_t padding = 0;
    while (padding < 2 && padding < length && symbols[length - 1 - padding] == '=') ++padding;
    dataLength = length - padding;
    // The position named is the first character of the incomplete last block: six characters give
    // the position of the fifth.
    if (length % 4 != 0) return illegalAt(positions[length - length % 4]);
    if (padding > 0 && dataLength % 4 + padding != 4) return illegalAt(positions[dataLength]);
  }

  std::string out;
  out.reserve(dataLength / 4 * 3 + 2);
  std::uint32_t group = 0;
  int bits = 0;
  for (std::size_t k = 0; k < dataLength; ++k) {
    int value = kDecodeTable[static_cast<unsigned char>(symbols[k])];
    if (value < 0) return illegalAt(positions[k]);
    // The 24-bit mask keeps the accumulator bounded, and only its low unconsumed bits are still
    // needed. For "TQ": T adds 19 (6 bits), Q makes 19 << 6 | 16 = 1232 (12 bits), and 1232 >> 4 =
    // 77 is emitted as "M", leaving 4 bits.
    group = (group << 6 | static_cast<std::uint32_t>(value)) & 0xFFFFFF;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>(group >> bits & 0xFF));
    }
  }
  // A single character left over cannot hold a whole byte.
  if (dataLength % 4 == 1) return illegalAt(positions[dataLength - 1]);
  return out;
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  return encode(bytes, true);
}

std::string Base64EncodeUnpadded(std::string_view bytes) {
  return encode(bytes, false);
}

Result<std::string> Base64Decode(std::string_view text) {
  return decode(text, true);
}

Result<std::string> Base64DecodeUnpadded(std::string_view text) {
  return decode(text, false);
}

}  // namespace kit::encoding
