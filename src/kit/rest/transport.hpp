// One HTTP exchange: the wire request the REST layer sends, the response it
// gets, and the Transport interface that carries one to the other. The libcurl
// transport, the tracing wrapper and the test fakes implement it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/core/result.hpp"
#include "kit/rest/header.hpp"

namespace kit::rest {

struct WireRequest {
  std::string method = "GET";
  std::string url{};
  Header header{};
  std::string body{};  // sent as is; empty means no body
  // When the whole exchange (redirects and body included) must have ended, and
  // the limit it was derived from (for the time-out message). Set by the layer
  // that applies the transport's time limit.
  std::optional<std::chrono::steady_clock::time_point> deadline{};
  std::chrono::milliseconds timeLimit{0};
};

struct Response {
  int statusCode = 0;
  std::string status{};  // "200 OK"
  std::string proto = "HTTP/1.1";
  Header header{};
  std::string body{};
  std::string url{};  // the URL that gave this answer (the last one after redirects)
  // Why the body broke off after the answer's head arrived (the connection
  // closed early, say); `body` then holds what did arrive. Empty when the
  // body was read whole.
  std::string bodyError{};
};

// The absolute URL of the response's "Location" header, resolved against the
// URL that answered. Fails with "http: no Location header in response" when the
// header is absent.
Result<std::string> Location(const Response& response);

// The standard reason phrase of a status code ("" when unknown).
std::string StatusText(int code);

// The time limit of `seconds` (the host's "HTTPTimeout"): zero (no limit) for 0
// or less; a number of seconds too large for the duration saturates at the
// largest one instead of wrapping round into a tiny or negative limit.
std::chrono::milliseconds TimeoutFromSeconds(std::int64_t seconds);

struct TransportOptions {
  // Overall limit of one exchange: connecting, every redirect and reading the
  // body. Zero means no limit, and so does a limit whose deadline the clock
  // cannot represent.
  std::chrono::milliseconds timeout{0};
  // Certificate verification; off only when the user switched it off.
  bool verifyTls = true;
  // Redirects are followed (at most 10) unless this is false, in which case the
  // redirect answer itself (status, headers, body) is the response.
  bool followRedirects = true;
  // Exchanges are written to the trace printer. Token refreshes switch it off.
  bool trace = true;
  // Larger response bodies fail the exchange instead of exhausting memory.
  std::size_t maxBodyBytes = std::size_t{64} << 20;
  // Trust store replacing the system's: a bundle file and/or a directory of
  // hashed certificates (SSL_CERT_FILE, SSL_CERT_DIR). Both empty: the system's.
  std::string caFile{};
  std::string caDir{};
};

class Transport {
 public:
  virtual ~Transport() = default;
  // Sends one request and returns the answer, or a transport error (connection,
  // TLS, time-out, redirect policy) whose message names the method and URL.
  virtual Result<Response> RoundTrip(const WireRequest& request) = 0;
};

// Go-style operation name of a method for error messages: "Get", "Post", ...
std::string MethodOp(std::string_view method);
// `<Op> "<url>": <cause>`, the form of every transport error.
Error TransportError(std::string_view method, std::string_view url, std::string_view cause);

}  // namespace kit::rest
