/*
 * Serves the inventory's read-only routes: a list of resource instances filtered and paged by
 * query parameters, and a single instance looked up by CRN or GUID. Records come from the World
 * already rendered as JSON text. List therefore only selects indices, slices one page and
 * concatenates their texts, adding a next_url that repeats the caller's filters with the next
 * start. Every failure uses InventoryError's record shape.
 */
#include "sim/inventory.hpp"

#include <charconv>
#include <map>

#include "sim/util.hpp"

namespace sim {

// status_code repeats the HTTP status inside the body, and transaction_id is random for each
// answer.
Reply InventoryError(int status, const std::string& code, const std::string& message) {
  return JsonReply(status, Json{{"error_code", code},
                                {"message", message},
                                {"status_code", status},
                                {"transaction_id", "sim-" + RandomHex(12)}});
}

namespace {

// Parses a whole non-negative decimal. A sign, a trailing character, an empty text or a value
// beyond size_t all give nullopt, for example "12a" and "-1".
std::optional<std::size_t> Number(const std::string& text) {
  std::size_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

Reply List(const World& world, const Call& call, std::size_t pageSize) {
  const std::optional<std::string> name = call.Param("name");
  const std::string group = call.Param("resource_group_id").value_or("");
  const std::string plan = call.Param("resource_plan_id").value_or("");
  std::size_t start = 0;
  if (auto s = call.Param("start")) {
    auto n = Number(*s);
    if (!n) return InventoryError(400, "bad_request", "The start token '" + *s + "' is not valid");
    start = *n;
  }
  std::size_t limit = pageSize;
  if (auto l = call.Param("limit")) {
    auto n = Number(*l);
    if (!n || *n == 0)
      return InventoryError(400, "bad_request", "The limit '" + *l + "' is not valid");
    limit = *n;
  }

  // The selection holds indices into world.Resources(), in the order pages are cut.
  const auto selected = world.Select(name, group, plan);
  const std::size_t total = selected->size();
  // A start past the end clamps to total and yields an empty page with no next_url. For example,
  // with 250 matches and limit 100, start 100 gives rows 100 to 199 and a next_url with start=200;
  // start 200 gives the last 50 rows and no next_url.
  const std::size_t first = std::min(start, total);
  const std::size_t last = std::min(total, first + limit);

  std::string next;
  if (last < total) {
    std::map<std::string, std::string> params;
    // The map orders the parameters by name. limit, group and plan are repeated only when the
    // caller sent them.
    if (call.Param("limit")) params["limit"] = std::to_string(limit);
    if (name) params["name"] = *name;
    if (call.Param("resource_group_id")) params["resource_group_id"] = group;
    if (call.Param("resource_plan_id")) params["resource_plan_id"] = plan;
    params["start"] = std::to_string(last);
    next = "/v1/resource_instances";
    char sep = '?';
    for (const auto& [key, value] : params) {
      next += sep + key + "=" + FormEncode(value);
      sep = '&';
    }
  }

  // Records are rendered once at start-up; a page is their concatenation.
  const auto& resources = world.Resources();
  // Reserves an upper estimate: 64 bytes for the fixed text, plus the next_url, plus each record
  // and its comma.
  std::size_t size = 64 + next.size();
  for (std::size_t i = first; i < last; ++i) size += resources[(*selected)[i]].json.size() + 1;
  Reply reply;
  reply.body.reserve(size);
  reply.body += "{\"rows_count\":";
  // rows_count is the number of rows on this page, not the total matched.
  reply.body += std::to_string(last - first);
  reply.body += ",\"next_url\":";
  // Without a further page, next_url is the empty string, not null.
  reply.body += Json(next).dump();
  reply.body += ",\"resources\":[";
  for (std::size_t i = first; i < last; ++i) {
    if (i != first) reply.body += ',';
    reply.body += resources[(*selected)[i]].json;
  }
  reply.body += "]}";
  return reply;
}

}  // namespace

Reply HandleInventory(const World& world, const Call& call, std::size_t pageSize) {
  const auto& seg = call.segments;
  if (call.method != "GET" && call.method != "HEAD")
    return InventoryError(405, "method_not_allowed", "Method " + call.method + " is not allowed");
  // Two segments mean the collection. Three segments name one instance, tried first as a CRN and
  // then as a GUID. Any other depth is a 404.
  if (seg.size() == 2) return List(world, call, pageSize);
  if (seg.size() == 3) {
    const ResourceEntry* r = world.ByCrn(seg[2]);
    if (!r) r = world.ByGuid(seg[2]);
    if (!r)
      return InventoryError(404, "not_found", "Instance with id " + seg[2] + " was not found");
    Reply reply;
    reply.body = r->json;
    return reply;
  }
  return InventoryError(404, "not_found", "No such resource: " + call.rawPath);
}

}  // namespace sim
