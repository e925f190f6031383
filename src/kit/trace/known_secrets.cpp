#include "kit/trace/known_secrets.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "kit/trace/sanitize.hpp"

namespace kit::trace {
namespace {

bool mentionsPassword(std::string_view body) {
  constexpr std::string_view word = "password";
  return std::search(body.begin(), body.end(), word.begin(), word.end(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         }) != body.end();
}

bool isPasswordKey(std::string_view key) {
  constexpr std::string_view word = "password";
  return key.size() == word.size() &&
         std::equal(key.begin(), key.end(), word.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

void collect(const nlohmann::json& value, std::vector<std::string>& found) {
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      if (member.is_string() && isPasswordKey(key)) found.push_back(member.get<std::string>());
      collect(member, found);
    }
  } else if (value.is_array()) {
    for (const auto& element : value) collect(element, found);
  }
}

// "[4][fF]": one hexadecimal digit pair of `byte`, either letter case.
std::string hexPair(unsigned char byte) {
  static constexpr char kUpper[] = "0123456789ABCDEF";
  static constexpr char kLower[] = "0123456789abcdef";
  std::string out;
  for (int digit : {byte >> 4, byte & 0xF}) {
    out += '[';
    out += kUpper[digit];
    if (kUpper[digit] != kLower[digit]) out += kLower[digit];
    out += ']';
  }
  return out;
}

// Every way one byte of a secret can stand in a dump.
std::string bytePattern(unsigned char byte) {
  const std::string literal(1, static_cast<char>(byte));
  std::string out = "(?:" + RE2::QuoteMeta(literal) + "|%" + hexPair(byte);
  if (byte < 0x80) out += R"(|\\u00)" + hexPair(byte);
  switch (byte) {
    case '"':
      out += R"(|\\")";
      break;
    case '\\':
      out += R"(|\\\\)";
      break;
    case '/':
      out += R"(|\\/)";
      break;
    case '\'':  // a shell word in single quotes spells it '\'' (JSON: '\\'')
      out += R"(|'\\''|'\\\\'')";
      break;
    default:
      break;
  }
  return out + ")";
}

std::unique_ptr<RE2> patternFor(std::string_view secret) {
  std::string pattern;
  for (char c : secret) pattern += bytePattern(static_cast<unsigned char>(c));
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingLatin1);
  options.set_log_errors(false);
  options.set_max_mem(64 << 20);
  return std::make_unique<RE2>(pattern, options);
}

}  // namespace

KnownSecrets::KnownSecrets() = default;
KnownSecrets::~KnownSecrets() = default;

void KnownSecrets::Learn(std::string_view body) {
  if (!mentionsPassword(body)) return;
  const auto parsed = nlohmann::json::parse(body, nullptr, false);
  if (parsed.is_discarded()) return;
  std::vector<std::string> found;
  collect(parsed, found);
  for (const auto& secret : found) Add(secret);
}

void KnownSecrets::Add(std::string_view secret) {
  if (secret.empty() || secret == kPrivateDataPlaceholder) return;
  std::lock_guard<std::mutex> guard(mutex_);
  for (const auto& known : secrets_) {
    if (known.text == secret) return;
  }
  auto pattern = patternFor(secret);
  if (!pattern->ok()) pattern.reset();  // the secret is still hidden as it stands
  // Longer secrets first, so one that contains another is hidden whole.
  auto at = std::find_if(secrets_.begin(), secrets_.end(),
                         [&](const Secret& known) { return known.text.size() < secret.size(); });
  secrets_.insert(at, Secret{std::string(secret), std::move(pattern)});
}

std::string KnownSecrets::Hide(std::string text) const {
  std::lock_guard<std::mutex> guard(mutex_);
  for (const auto& secret : secrets_) {
    if (secret.pattern) {
      RE2::GlobalReplace(&text, *secret.pattern, std::string(kPrivateDataPlaceholder));
      continue;
    }
    for (auto at = text.find(secret.text); at != std::string::npos;
         at = text.find(secret.text, at + kPrivateDataPlaceholder.size())) {
      text.replace(at, secret.text.size(), kPrivateDataPlaceholder);
    }
  }
  return text;
}

}  // namespace kit::trace
