/*
 * Provides the text helpers the simulator shares: UTC timestamps, percent and form coding, Base64,
 * hashes and hex or GUID text derived from a seed, random hex under a lock, glob and
 * case-insensitive matching, shell quoting and JSON string literals. The Stable functions depend
 * only on their seed, so one seed gives the same text on every run.
 */
#include "sim/util.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>

namespace sim {

std::string FormatTime(TimePoint t, bool millis) {
  const auto since = t.time_since_epoch();
  // floor, unlike truncation, keeps the remainder in 0 to 999 ms for times before the epoch too.
  const auto secs = std::chrono::floor<std::chrono::seconds>(since);
  const std::time_t tt = static_cast<std::time_t>(secs.count());
  std::tm tm{};
  // gmtime_r is the POSIX form that fills the caller's tm instead of shared static storage.
  gmtime_r(&tt, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  std::string out = buf;
  if (millis) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since - secs).count();
    char frac[8];
    std::snprintf(frac, sizeof frac, ".%03d", static_cast<int>(ms));
    out += frac;
  }
  return out + "Z";
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Unreserved(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~';
}

std::string PercentEncode(std::string_view text, bool spaceAsPlus) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Other bytes become escapes with uppercase hex digits; a space becomes "%20" unless spaceAsPlus
  // turns it into "+".
  for (unsigned char c : text) {
    if (Unreserved(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ' && spaceAsPlus) {
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

std::string PercentDecode(std::string_view text, bool plusAsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A "%" without two hex digits after it is copied literally, so "%zz" or a trailing "%4" stays
    // as written.
    if (c == '%' && i + 2 < text.size()) {
      const int hi = HexValue(text[i + 1]);
      const int lo = HexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    // A "+" produced by an escape is never turned into a space, since the escape branch continues
    // before reaching this line.
    out += (c == '+' && plusAsSpace) ? ' ' : c;
  }
  return out;
}

std::string FormEncode(std::string_view text) {
  return PercentEncode(text, true);
}

std::string UserinfoEncode(std::string_view text) {
  return PercentEncode(text, false);
}

std::vector<std::pair<std::string, std::string>> ParseForm(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t pos = 0;
  // Empty items are skipped, so "a=1&&b" gives ("a","1") and ("b",""); the split is at the first
  // "=", so "a=b=c" gives ("a","b=c").
  while (pos <= text.size() && !text.empty()) {
    std::size_t end = text.find('&', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = text.substr(pos, end - pos);
    if (!item.empty()) {
      const std::size_t eq = item.find('=');
      if (eq == std::string_view::npos) {
        out.emplace_back(PercentDecode(item, true), "");
      } else {
        out.emplace_back(PercentDecode(item.substr(0, eq), true),
                         PercentDecode(item.substr(eq + 1), true));
      }
    }
    pos = end + 1;
  }
  return out;
}

std::string Base64Encode(std::string_view data, bool pad) {
  static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Each full group of three bytes becomes four characters; the loop stops when fewer than three
  // remain.
  for (; i + 2 < data.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(data[i]) << 16) |
                       (static_cast<unsigned char>(data[i + 1]) << 8) |
                       static_cast<unsigned char>(data[i + 2]);
    out += table[(v >> 18) & 63];
    out += table[(v >> 12) & 63];
    out += table[(v >> 6) & 63];
    out += table[v & 63];
  }
  // One leftover byte gives two characters plus "==" when padding, two give three plus "=", so 4
  // input bytes encode to 8 characters padded or 6 unpadded.
  const std::size_t rest = data.size() - i;
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(data[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(data[i + 1]) << 8;
    out += table[(v >> 18) & 63];
    out += table[(v >> 12) & 63];
    if (rest == 2) {
      out += table[(v >> 6) & 63];
    } else if (pad) {
      out += '=';
    }
    if (pad) out += '=';
  }
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  std::string out;
  unsigned acc = 0;
  int bits = 0;
  for (char c : text) {
    const int v = value(c);
    if (v < 0) return std::nullopt;
    // acc may wrap on long input, but only its low bits are read; fewer than eight bits left over
    // at the end are discarded.
    acc = (acc << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

std::uint64_t Hash64(std::string_view text) {
  std::uint64_t h = 1469598103934665603ULL;  // FNV-1a, then a splitmix finaliser
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ULL;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebULL;
  h ^= h >> 31;
  return h;
}

std::string StableHex(std::string_view seed, std::size_t length) {
  std::string out;
  std::string s(seed);
  // Each round appends the 16 hex digits of a hash of the seed, "#" and the round number; length
  // 24 takes two rounds and trims 32 digits to 24.
  for (int round = 0; out.size() < length; ++round) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx",
                  static_cast<unsigned long long>(Hash64(s + "#" + std::to_string(round))));
    out += buf;
  }
  out.resize(length);
  return out;
}

namespace {
std::string GuidShape(const std::string& hex) {
  // Expects at least 32 hex digits and splits them 8-4-4-4-12.
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
         hex.substr(16, 4) + "-" + hex.substr(20, 12);
}
}  // namespace

std::string StableGuid(std::string_view seed) {
  return GuidShape(StableHex(seed, 32));
}

std::string RandomHex(std::size_t bytes) {
  static std::mutex mu;
  static std::mt19937_64 engine{std::random_device{}()};
  static const char* hex = "0123456789abcdef";
  // The lock serialises use of the one engine shared by all threads.
  std::lock_guard lock(mu);
  std::string out;
  // Each byte gives two lowercase hex digits, so RandomHex(16) yields the 32 digits RandomGuid
  // needs.
  for (std::size_t i = 0; i < bytes; ++i) {
    const auto v = static_cast<unsigned>(engine() & 0xFF);
    out += hex[v >> 4];
    out += hex[v & 15];
  }
  return out;
}

std::string RandomGuid() {
  return GuidShape(RandomHex(16));
}

bool GlobMatch(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  // On a mismatch after a "*", the star swallows one more text byte and matching resumes after it;
  // "a*c" against "abbc" retries until the star has taken "bb".
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::string ShellQuote(std::string_view word) {
  // An empty word is never plain, so it comes out as a pair of quotes.
  bool plain = !word.empty();
  for (unsigned char c : word) {
    if (!(std::isalnum(c) ||
          std::string_view("-_./:=@,+%").find(static_cast<char>(c)) != std::string_view::npos)) {
      plain = false;
      break;
    }
  }
  if (plain) return std::string(word);
  std::string out = "'";
  for (char c : word) {
    // Inside single quotes, a quote is written as close, escaped quote, reopen, the form POSIX
    // shells accept.
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

void AppendJsonString(std::string& out, std::string_view text) {
  // Printable ASCII without quotes or backslashes is its own literal; anything else is
  // escaped by the JSON library, as every other answer of the simulator is. The short
  // way keeps a world of many records quick to build.
  const bool plain = std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
  });
  if (!plain) {
    out += nlohmann::json(std::string(text))
               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return;
  }
  out += '"';
  out.append(text);
  out += '"';
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string out(dir);
  // Adds "/" only when dir lacks one, so "logs/" and "logs" both give "logs/x".
  if (out.back() != '/') out += '/';
  return out + std::string(name);
}

}  // namespace sim
