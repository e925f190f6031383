/*
 * Parses URLs into raw, still-escaped components and rebuilds them, form-encodes and decodes query
 * components, and resolves references. ParseURL strips the fragment, then the scheme, then the
 * query before it splits authority from path. URL::String reassembles the same fields, so a parsed
 * URL can be edited and printed again, as ResolveReference and the transport's error masking do.
 * The helpers in the anonymous namespace check escapes and host characters and normalise dot
 * segments.
 */
#include "kit/rest/url.hpp"

#include <cstring>

namespace kit::rest {
namespace {

// The RFC 3986 unreserved set. These are the only bytes QueryEscape leaves as they are.
bool isUnreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

// Returns -1 for a non-hex character, which the callers treat as a malformed escape.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Wraps the text in double quotes for error messages and backslash-escapes quotes and backslashes,
// so a"b becomes "a\"b".
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

// Checks the "%XX" escapes of a component; returns the offending escape or "".
std::string badEscape(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    // The first test is true when fewer than two characters follow the "%". The returned escape is
    // at most three characters long: "ab%4" reports "%4" and "%zz1" reports "%zz".
    if (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0) {
      return std::string(text.substr(i, std::min<std::size_t>(3, text.size() - i)));
    }
    // Skips the two hex digits, so the "%25" in "%2541" is checked once and its trailing "5" is
    // not reread.
    i += 2;
  }
  return "";
}

bool validHostChar(unsigned char c) {
  // Besides the unreserved set, this accepts bytes of 0x80 and above, "%" (its escapes are checked
  // separately), the sub-delimiters, ":" and the brackets of an IPv6 literal.
  return isUnreserved(c) || c >= 0x80 || c == '%' ||
         std::strchr("!$&'()*+,;=:[]<>\"", c) != nullptr;
}

// RFC 3986 section 5.2.4.
std::string removeDotSegments(std::string_view path) {
  // Trace for "/a/b/../c/./": the segments push a and b, ".." pops b, c is pushed, "." adds
  // nothing, and the final empty segment is pushed, giving "/a/c/". A ".." with nothing left to
  // pop is dropped, so "/.." gives "/".
  std::vector<std::string_view> out;
  bool absolute = !path.empty() && path.front() == '/';
  std::string_view rest = absolute ? path.substr(1) : path;
  bool trailingSlash = false;
  while (true) {
    std::size_t slash = rest.find('/');
    std::string_view segment = rest.substr(0, slash);
    bool last = slash == std::string_view::npos;
    if (segment == ".") {
      trailingSlash = last;
    } else if (segment == "..") {
      if (!out.empty()) out.pop_back();
      trailingSlash = last;
    } else {
      out.push_back(segment);
      trailingSlash = false;
    }
    if (last) break;
    rest = rest.substr(slash + 1);
  }
  std::string result = absolute ? "/" : "";
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i > 0) result += "/";
    result += out[i];
  }
  // Restores the slash after a final "." or ".." segment: "/a/b/.." keeps [a] and gives "/a/".
  // When the kept list is empty, only the leading "/" of an absolute path remains.
  if (trailingSlash && !out.empty() && !out.back().empty()) result += "/";
  return result;
}

}  // namespace

std::string QueryEscape(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (isUnreserved(c)) {
      out.push_back(ch);
    } else if (c == ' ') {
      // Form encoding, so "a b&c" becomes "a+b%26c". Only bytes outside the unreserved set and the
      // space reach the "%XX" branch.
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

Result<std::string> QueryUnescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%') {
      if (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0) {
        std::string_view escape = text.substr(i, std::min<std::size_t>(3, text.size() - i));
        return Fail("invalid URL escape " + quoted(escape));
      }
      // Decodes the two hex digits as high and low nibble: "%2F" gives 2*16+15 = 47, the byte "/".
      out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string EncodeValues(const Values& values) {
  std::string out;
  // The map is iterated in ascending name order. A name whose list is empty writes nothing, and a
  // name with several values is repeated once per value.
  for (const auto& [name, list] : values) {
    std::string key = QueryEscape(name);
    for (const auto& value : list) {
      // Every pair writes at least "=", so out is non-empty after the first pair and "&" goes only
      // between pairs.
      if (!out.empty()) out.push_back('&');
      out += key;
      out.push_back('=');
      out += QueryEscape(value);
    }
  }
  return out;
}

Values ParseQuery(std::string_view rawQuery) {
  Values values;
  while (!rawQuery.empty()) {
    std::size_t amp = rawQuery.find('&');
    std::string_view pair = rawQuery.substr(0, amp);
    rawQuery = amp == std::string_view::npos ? std::string_view() : rawQuery.substr(amp + 1);
    // Empty pairs, such as the one between the two "&" in "a=1&&b=2", are skipped. A pair that
    // contains ";" is dropped whole.
    if (pair.empty() || pair.find(';') != std::string_view::npos) continue;
    std::size_t eq = pair.find('=');
    auto name = QueryUnescape(pair.substr(0, eq));
    // A pair without "=" gets an empty value, so "flag" parses to {"flag": [""]}.
    auto value =
        QueryUnescape(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
    // A malformed escape in either the name or the value drops only that pair. The rest of the
    // query is still parsed.
    if (!name || !value) continue;
    values[*name].push_back(*value);
  }
  return values;
}

std::string URL::String() const {
  std::string out;
  if (!scheme.empty()) out += scheme + ":";
  // An opaque URL has no authority or path. Everything after "scheme:" is its opaque text.
  if (!opaque.empty()) {
    out += opaque;
  } else {
    if (hasAuthority) {
      out += "//";
      if (hasUserinfo) out += userinfo + "@";
      out += host;
    }
    // Puts a "/" between the host and a path that does not start with one, so host "h" and path
    // "x" give "//h/x" rather than "//hx".
    if (!path.empty() && path.front() != '/' && hasAuthority) out += "/";
    out += path;
  }
  // forceQuery keeps a bare "?" even though the query is empty, so "x?" prints back as "x?".
  if (forceQuery || !rawQuery.empty()) out += "?" + rawQuery;
  if (hasFragment) out += "#" + fragment;
  return out;
}

std::string URL::RequestURI() const {
  // Uses the opaque text first, then the path, and "/" when both are empty, so the request line
  // never has an empty target.
  std::string out = !opaque.empty() ? opaque : path.empty() ? "/" : path;
  if (forceQuery || !rawQuery.empty()) out += "?" + rawQuery;
  return out;
}

std::string URL::Hostname() const {
  // An IPv6 literal is returned without its brackets and port: "[::1]:8080" gives "::1". Other
  // hosts are cut at the last ":", and rfind returning npos keeps the whole host when there is no
  // port.
  if (!host.empty() && host.front() == '[') {
    std::size_t close = host.find(']');
    return host.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  return host.substr(0, host.rfind(':'));
}

std::string URL::Port() const {
  std::size_t colon = host.rfind(':');
  if (colon == std::string::npos) return "";
  // A colon inside the brackets belongs to the address, not the port: "[::1]" gives "", while
  // "[::1]:80" gives "80". For an empty host, rfind already returned npos on the line above, so
  // front() is not reached.
  if (host.front() == '[' && host.find(']') > colon) return "";
  return host.substr(colon + 1);
}

Result<URL> ParseURL(std::string_view raw) {
  auto fail = [&](const std::string& reason) {
    return Fail("parse " + quoted(raw) + ": " + reason);
  };
  // Control characters are rejected before any splitting, so they fail even inside a fragment or
  // query.
  for (char c : raw) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      return fail("net/url: invalid control character in URL");
    }
  }
  URL url;
  std::string_view rest = raw;
  // The fragment is split off first, so a "?" or ":" inside it never counts as a query or scheme.
  if (std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
    url.hasFragment = true;
    url.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
    if (std::string bad = badEscape(url.fragment); !bad.empty()) {
      return fail("invalid URL escape " + quoted(bad));
    }
  }
  for (std::size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (letter) continue;
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') {
      if (i == 0) break;
      continue;
    }
    if (c == ':') {
      if (i == 0) return fail("missing protocol scheme");
      url.scheme = std::string(rest.substr(0, i));
      for (char& s : url.scheme) s = static_cast<char>(std::tolower(static_cast<unsigned char>(s)));
      rest = rest.substr(i + 1);
    }
    break;
  }
  if (std::size_t question = rest.find('?'); question != std::string_view::npos) {
    url.rawQuery = std::string(rest.substr(question + 1));
    // Only a "?" with nothing after it sets forceQuery. "x?a" sets rawQuery instead.
    url.forceQuery = url.rawQuery.empty();
    rest = rest.substr(0, question);
  }
  // A scheme followed by something other than "/" makes the rest opaque: "mailto:x" keeps "x" as
  // opaque and has no host or path.
  if (!url.scheme.empty() && !rest.empty() && rest.front() != '/') {
    url.opaque = std::string(rest);
    return url;
  }
  if (rest.substr(0, 2) == "//") {
    url.hasAuthority = true;
    rest = rest.substr(2);
    std::size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    // The last "@" splits off the userinfo, so an "@" inside the userinfo stays part of it.
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
      url.hasUserinfo = true;
      url.userinfo = std::string(authority.substr(0, at));
      authority = authority.substr(at + 1);
    }
    for (char c : authority) {
      if (!validHostChar(static_cast<unsigned char>(c))) {
        return fail("invalid character " + quoted(std::string(1, c)) + " in host name");
      }
    }
    if (std::string bad = badEscape(authority); !bad.empty()) {
      return fail("invalid URL escape " + quoted(bad));
    }
    url.host = std::string(authority);
    std::size_t colon = authority.rfind(':');
    std::size_t bracket = authority.rfind(']');
    // The port is checked only when the last ":" comes after any "]". "h:8a" fails, and "h:"
    // passes with an empty port.
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || bracket < colon)) {
      std::string_view port = authority.substr(colon + 1);
      for (char c : port) {
        if (c < '0' || c > '9')
          return fail("invalid port " + quoted(authority.substr(colon)) + " after host");
      }
    }
  }
  if (std::string bad = badEscape(rest); !bad.empty()) {
    return fail("invalid URL escape " + quoted(bad));
  }
  url.path = std::string(rest);
  return url;
}

Result<std::string> ResolveReference(std::string_view base, std::string_view reference) {
  KIT_TRY_ASSIGN(auto b, ParseURL(base));
  KIT_TRY_ASSIGN(auto r, ParseURL(reference));
  URL target;
  if (!r.scheme.empty()) {
    target = r;
    // A reference with its own scheme is taken whole. Only its dot segments are removed, and only
    // when it is not opaque.
    if (target.opaque.empty()) target.path = removeDotSegments(target.path);
    return target.String();
  }
  target.scheme = b.scheme;
  // A network-path reference ("//other/x") keeps only the base's scheme and takes the authority,
  // path and query from the reference.
  if (r.hasAuthority) {
    target.hasAuthority = true;
    target.hasUserinfo = r.hasUserinfo;
    target.userinfo = r.userinfo;
    target.host = r.host;
    target.path = removeDotSegments(r.path);
    target.rawQuery = r.rawQuery;
    target.forceQuery = r.forceQuery;
  } else {
    target.hasAuthority = b.hasAuthority;
    target.hasUserinfo = b.hasUserinfo;
    target.userinfo = b.userinfo;
    target.host = b.host;
    // An empty reference path keeps the base path. The base query is kept too, unless the
    // reference has its own query or a bare "?".
    if (r.path.empty()) {
      target.path = b.path;
      if (r.rawQuery.empty() && !r.forceQuery) {
        target.rawQuery = b.rawQuery;
        target.forceQuery = b.forceQuery;
      } else {
        target.rawQuery = r.rawQuery;
        target.forceQuery = r.forceQuery;
      }
    } else {
      if (r.path.front() == '/') {
        target.path = removeDotSegments(r.path);
      } else {
        std::string merged;
        // Merge: a base with an authority but an empty path gives "/" plus the reference.
        // Otherwise the base path is kept up to and including its last "/", so base "/a/b/c" with
        // "../d" gives "/a/b/../d", then "/a/d".
        if (b.hasAuthority && b.path.empty()) {
          merged = "/" + r.path;
        } else {
          std::size_t slash = b.path.rfind('/');
          merged = (slash == std::string::npos ? "" : b.path.substr(0, slash + 1)) + r.path;
        }
        target.path = removeDotSegments(merged);
      }
      target.rawQuery = r.rawQuery;
      target.forceQuery = r.forceQuery;
    }
  }
  // The fragment always comes from the reference, even when it has none.
  target.hasFragment = r.hasFragment;
  target.fragment = r.fragment;
  return target.String();
}

}  // namespace kit::rest
