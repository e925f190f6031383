#include "sim/http.hpp"

#include "sim/util.hpp"

namespace sim {

std::optional<std::string> Call::Param(std::string_view name) const {
  for (const auto& [key, value] : query) {
    if (key == name) return value;
  }
  return std::nullopt;
}

std::vector<std::string> Call::HeaderValues(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& [key, value] : headers) {
    if (EqualsIgnoreCase(key, name)) out.push_back(value);
  }
  return out;
}

std::string Call::Header(std::string_view name) const {
  auto values = HeaderValues(name);
  return values.empty() ? std::string() : values.front();
}

Reply JsonReply(int status, const Json& body) {
  Reply r;
  r.status = status;
  r.body = body.dump();
  return r;
}

Reply ServiceError(int status, const std::string& message) {
  return JsonReply(status, Json{{"errors", message}});
}

Call MakeCall(std::string method, std::string target,
              std::vector<std::pair<std::string, std::string>> headers, std::string body) {
  Call call;
  call.method = std::move(method);
  call.target = std::move(target);
  call.headers = std::move(headers);
  call.body = std::move(body);
  const std::size_t q = call.target.find('?');
  call.rawPath = call.target.substr(0, q);
  if (q != std::string::npos) call.query = ParseForm(std::string_view(call.target).substr(q + 1));
  // Identifiers travel form-encoded inside one segment ("/" as %2F, space as "+"),
  // so the path is split before decoding.
  // Empty segments are kept, so an empty identifier is not silently skipped.
  std::string_view p = call.rawPath;
  if (!p.empty() && p.front() == '/') p.remove_prefix(1);
  if (!p.empty()) {
    std::size_t pos = 0;
    while (true) {
      const std::size_t end = p.find('/', pos);
      call.segments.push_back(PercentDecode(
          p.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos), true));
      if (end == std::string_view::npos) break;
      pos = end + 1;
    }
  }
  return call;
}

}  // namespace sim
