// The simulator's own view of one HTTP exchange, independent of the server library.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <utility>
#include <vector>

namespace sim {

using Json = nlohmann::ordered_json;

struct Call {
  std::string method;
  std::string target;                 // raw request target: path and query as sent
  std::string rawPath;                // the path part of the target, still encoded
  std::vector<std::string> segments;  // path segments, each decoded on its own
  std::vector<std::pair<std::string, std::string>> query;  // decoded, in order
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first value of a query parameter, if present.
  std::optional<std::string> Param(std::string_view name) const;
  // Every value of a header (names compared without regard to case).
  std::vector<std::string> HeaderValues(std::string_view name) const;
  std::string Header(std::string_view name) const;
};

struct Reply {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
};

Reply JsonReply(int status, const Json& body);
// The data service's error answer: {"errors": text}.
Reply ServiceError(int status, const std::string& message);

// The JSON document a request body holds, or the 400 answer to one that is not JSON.
tl::expected<Json, Reply> BodyJson(const Call& call);
// The object a request body holds under `key` ({"user": {...}}), or the answer that
// refuses the body; its text names the key with `article` ("an" "ip_address").
tl::expected<Json, Reply> BodyObject(const Call& call, std::string_view key,
                                     std::string_view article = "a");

// Builds a Call from a raw target, splitting and decoding the path segments.
Call MakeCall(std::string method, std::string target,
              std::vector<std::pair<std::string, std::string>> headers, std::string body);

}  // namespace sim
