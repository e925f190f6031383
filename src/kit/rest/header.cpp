/*
 * Stores header values in a map keyed by canonical name, and every accessor canonicalises its
 * argument first, so names that differ only in letter case share one entry. Get, Values and Has
 * read the map without inserting into it.
 */
#include "kit/rest/header.hpp"

#include <cstring>

namespace kit::rest {
namespace {

bool isTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // The '\0' test is needed because strchr also matches the string's terminator, which would
  // otherwise count as a token character.
  return c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

}  // namespace

std::string CanonicalHeaderKey(std::string_view name) {
  for (char c : name) {
    if (!isTokenChar(c)) return std::string(name);
  }
  std::string key(name);
  bool upper = true;
  for (char& c : key) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // The flag is set after the current character is handled, so only the character after a hyphen
    // is upper-cased: "x-REQUEST-id" becomes "X-Request-Id".
    upper = c == '-';
  }
  return key;
}

Header::Header(std::initializer_list<std::pair<std::string, std::vector<std::string>>> entries) {
  for (const auto& [name, values] : entries) {
    for (const auto& value : values) Add(name, value);
  }
}

void Header::Add(std::string_view name, std::string value) {
  map_[CanonicalHeaderKey(name)].push_back(std::move(value));
}

void Header::Set(std::string_view name, std::string value) {
  map_[CanonicalHeaderKey(name)] = {std::move(value)};
}

void Header::Del(std::string_view name) {
  map_.erase(CanonicalHeaderKey(name));
}

std::string Header::Get(std::string_view name) const {
  const auto& values = Values(name);
  return values.empty() ? std::string() : values.front();
}

const std::vector<std::string>& Header::Values(std::string_view name) const {
  // A static empty list can be returned by reference for an absent name, so no entry is inserted
  // into the map.
  static const std::vector<std::string> kNone;
  auto it = map_.find(CanonicalHeaderKey(name));
  return it == map_.end() ? kNone : it->second;
}

bool Header::Has(std::string_view name) const {
  return map_.count(CanonicalHeaderKey(name)) != 0;
}

}  // namespace kit::rest
