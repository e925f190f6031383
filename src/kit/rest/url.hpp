// URLs as the REST layer needs them: parsing into raw components, form
// encoding of query components and bodies, query parsing and encoding, and
// resolution of a reference (a Location header) against a base URL.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kit/core/result.hpp"

namespace kit::rest {

// Query or form parameters: each name with its values in insertion order.
// Encoded with the names in ascending byte order.
using Values = std::map<std::string, std::vector<std::string>>;

// Form encoding of one component: ASCII letters, digits and "-", "_", ".", "~"
// stay, a space becomes "+", every other byte becomes "%XX" (upper-case hex).
std::string QueryEscape(std::string_view text);
// The reverse; "+" becomes a space. Fails on a malformed "%" escape.
Result<std::string> QueryUnescape(std::string_view text);

// "name=value" pairs joined by "&", names ascending, values in order, both
// form-encoded.
std::string EncodeValues(const Values& values);
// The pairs of a raw query. Pairs that cannot be decoded (a malformed escape, a
// semicolon) are dropped.
Values ParseQuery(std::string_view rawQuery);

// A URL split into its components, each kept as written (still escaped).
struct URL {
  std::string scheme;  // lower case
  std::string opaque;  // "mailto:x" style URLs: everything after the scheme
  bool hasAuthority = false;
  bool hasUserinfo = false;
  std::string userinfo;
  std::string host;  // host[:port]
  std::string path;
  bool forceQuery = false;  // "?" present with nothing after it
  std::string rawQuery;
  bool hasFragment = false;
  std::string fragment;

  std::string String() const;
  // The path (or "/") followed by "?" and the query when there is one.
  std::string RequestURI() const;
  // The host without its port, and the port ("" when absent).
  std::string Hostname() const;
  std::string Port() const;
};

// Fails with `parse "<raw>": <reason>` on control characters, a missing
// scheme before ":", a malformed escape, an invalid host character or port.
Result<URL> ParseURL(std::string_view raw);

// The absolute URL that `reference` denotes relative to `base` (RFC 3986).
Result<std::string> ResolveReference(std::string_view base, std::string_view reference);

}  // namespace kit::rest
