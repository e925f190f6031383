#include "kit/trace/sanitize.hpp"

#include <re2/re2.h>

namespace kit::trace {
namespace {

// Byte-wise matching: text that is not valid UTF-8 is still masked.
RE2::Options latin1() {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingLatin1);
  options.set_log_errors(false);
  return options;
}

}  // namespace

std::string Sanitize(std::string_view text) {
  static const RE2 header(R"((?m)^(Authorization|Proxy-Authorization|X-Auth\S*): .*)", latin1());
  static const RE2 parameter(R"((?i)(password|token|apikey|passcode)=[^&]*(&|$))", latin1());
  static const RE2 member(R"re((?i)"([^"]*(password|token|apikey)[^"_]*)"\s*:\s*"[^\,]*")re",
                          latin1());
  // The same members with their whole JSON string value, escapes and commas
  // included, which the expression above cannot reach.
  static const RE2 memberString(
      R"re((?i)"([^"]*(password|token|apikey)[^"_]*)"\s*:\s*"(?:[^"\\]|\\.)*")re", latin1());
  // The authority ends at the first "/", "?" or "#"; the user information at
  // the last "@" before it.
  static const RE2 userinfo(R"re(([A-Za-z][A-Za-z0-9+.\-]*://[^\s/?#@:"]*:)[^\s/?#"]*@)re",
                            latin1());
  std::string out(text);
  RE2::GlobalReplace(&out, header, R"(\1: [PRIVATE DATA HIDDEN])");
  RE2::GlobalReplace(&out, parameter, R"(\1=[PRIVATE DATA HIDDEN]\2)");
  RE2::GlobalReplace(&out, memberString, R"("\1":"[PRIVATE DATA HIDDEN]")");
  RE2::GlobalReplace(&out, member, R"("\1":"[PRIVATE DATA HIDDEN]")");
  RE2::GlobalReplace(&out, userinfo, R"(\1[PRIVATE DATA HIDDEN]@)");
  return out;
}

}  // namespace kit::trace
