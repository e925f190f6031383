/*
 * Helpers for one HTTP exchange: lookups in a Call's query and headers, JSON replies and error
 * bodies, and body parsing into either JSON or a ready error reply. MakeCall builds a Call from a
 * method, target, headers and body, splitting the target into raw path, query and decoded
 * segments.
 */
#include "sim/http.hpp"

#include "sim/util.hpp"

namespace sim {

// Query names compare exactly, and the first match wins.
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

// Header names compare ignoring case. An absent header and an empty one both give "".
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

tl::expected<Json, Reply> BodyJson(const Call& call) {
  // Parsing without exceptions yields a discarded value on bad input, which is answered with 400.
  Json body = Json::parse(call.body, nullptr, false);
  if (body.is_discarded())
    return tl::unexpected(ServiceError(400, "The request body is not valid JSON"));
  return body;
}

tl::expected<Json, Reply> BodyObject(const Call& call, std::string_view key,
                                     std::string_view article) {
  auto body = BodyJson(call);
  if (!body) return body;
  const auto member = body->find(key);
  // The answer is 422 when the body is not an object, or when the key is missing or not an object.
  // Otherwise only the inner object is returned.
  if (!body->is_object() || member == body->end() || !member->is_object()) {
    return tl::unexpected(ServiceError(422, "The request body must hold " + std::string(article) +
                                                " \"" + std::string(key) + "\" object"));
  }
  return std::move(*member);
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
  // Example: "/v4/a%2Fb//c?x=1" gives rawPath "/v4/a%2Fb//c" and segments "v4", "a/b", "" and "c".
  // A path of "/" alone gives no segments.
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
