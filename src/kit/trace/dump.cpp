#include "kit/trace/dump.hpp"

#include <cstdio>
#include <ctime>

#include "kit/rest/url.hpp"

namespace kit::trace {
namespace {

void appendHeaders(std::string& out, const rest::Header& header) {
  for (const auto& [name, values] : header) {
    for (const auto& value : values) out += name + ": " + value + "\r\n";
  }
}

}  // namespace

Result<std::string> DumpRequest(const rest::WireRequest& request, bool withBody) {
  KIT_TRY_ASSIGN(auto url, rest::ParseURL(request.url));
  std::string out = request.method + " " + url.RequestURI() + " HTTP/1.1\r\n";
  out += "Host: " + (request.header.Has("Host") ? request.header.Get("Host") : url.host) + "\r\n";
  rest::Header header = request.header;
  header.Del("Host");
  bool sendsBody = !request.body.empty() || request.method == "POST" || request.method == "PUT" ||
                   request.method == "PATCH";
  if (sendsBody && !header.Has("Content-Length")) {
    header.Set("Content-Length", std::to_string(request.body.size()));
  }
  appendHeaders(out, header);
  out += "\r\n";
  if (withBody) out += request.body;
  return out;
}

std::string DumpResponse(const rest::Response& response) {
  std::string out = response.proto + " " + response.status + "\r\n";
  appendHeaders(out, response.header);
  out += "\r\n";
  out += response.body;
  return out;
}

std::string FormatTimestamp(std::chrono::system_clock::time_point time) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &local);
  std::string out = buffer;
  long offset = local.tm_gmtoff;
  if (offset == 0) return out + "Z";
  char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  std::snprintf(buffer, sizeof buffer, "%c%02ld:%02ld", sign, offset / 3600, (offset % 3600) / 60);
  return out + buffer;
}

}  // namespace kit::trace
