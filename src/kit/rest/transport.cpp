/*
 * Helpers shared by the transports: turning a seconds setting into a saturating time limit,
 * resolving a response's Location header against the URL that answered, mapping status codes to
 * reason phrases, and building transport errors. TransportError takes its operation name from
 * MethodOp and uses ParseURL with URL::String to mask a password before the URL is shown.
 */
#include "kit/rest/transport.hpp"

#include "kit/rest/url.hpp"

namespace kit::rest {

std::chrono::milliseconds TimeoutFromSeconds(std::int64_t seconds) {
  using std::chrono::milliseconds;
  if (seconds <= 0) return milliseconds(0);
  // The largest whole number of seconds whose millisecond count still fits. Anything above it
  // would overflow the multiplication by 1000 in the conversion below, so it saturates to the
  // maximum instead.
  constexpr std::int64_t kLargest = milliseconds::max().count() / 1000;
  if (seconds > kLargest) return milliseconds::max();
  return std::chrono::seconds(seconds);
}

Result<std::string> Location(const Response& response) {
  std::string location = response.header.Get("Location");
  if (location.empty()) {
    return Fail("http: no Location header in response", Error::Kind::Http, response.statusCode);
  }
  // A relative value such as "/next" becomes absolute against response.url. If either URL fails to
  // parse, that failure comes back as the error.
  return ResolveReference(response.url, location);
}

std::string StatusText(int code) {
  switch (code) {
    case 100:
      return "Continue";
    case 101:
      return "Switching Protocols";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 203:
      return "Non-Authoritative Information";
    case 204:
      return "No Content";
    case 205:
      return "Reset Content";
    case 206:
      return "Partial Content";
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Request Entity Too Large";
    case 415:
      return "Unsupported Media Type";
    case 422:
      return "Unprocessable Entity";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    // Codes not listed, 418 for example, give an empty phrase.
    default:
      return "";
  }
}

std::string MethodOp(std::string_view method) {
  std::string op(method);
  // Starts at index 1, so the first character is kept and only the rest is lowered: "GET" gives
  // "Get", while "get" stays "get".
  for (std::size_t i = 1; i < op.size(); ++i) {
    op[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(op[i])));
  }
  return op;
}

Error TransportError(std::string_view method, std::string_view url, std::string_view cause) {
  // A password inside the URL never reaches a message.
  std::string shown(url);
  if (auto parsed = ParseURL(url); parsed && parsed->hasUserinfo) {
    std::size_t colon = parsed->userinfo.find(':');
    if (colon != std::string::npos) {
      parsed->userinfo = parsed->userinfo.substr(0, colon) + ":xxxxx";
      shown = parsed->String();
    }
  }
  return Error(MethodOp(method) + " \"" + shown + "\": " + std::string(cause),
               Error::Kind::Transport);
}

}  // namespace kit::rest
