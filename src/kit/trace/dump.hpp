// HTTP/1.1 wire renderings of requests and responses for the trace, and the
// trace's timestamps.
#pragma once

#include <chrono>
#include <string>

#include "kit/core/result.hpp"
#include "kit/rest/transport.hpp"

namespace kit::trace {

// Request line (method, request URI, HTTP/1.1), "Host", the headers in name
// order, "Content-Length" when a body is sent, a blank line and, when
// `withBody`, the body. Lines end with CR LF. Fails when the URL cannot be parsed.
Result<std::string> DumpRequest(const rest::WireRequest& request, bool withBody);

// Status line, the headers in name order, a blank line and the body.
std::string DumpResponse(const rest::Response& response);

// RFC 3339 to the second in the local zone: 2024-03-01T14:05:09+01:00 (Z for UTC).
std::string FormatTimestamp(std::chrono::system_clock::time_point time);

}  // namespace kit::trace
