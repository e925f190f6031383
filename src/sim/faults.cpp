/*
 * Keeps a list of injected faults that later requests use up. Add turns a JSON description into
 * one Fault with at most one action and a fresh id, and Take hands back the first stored fault
 * whose method and path prefix match a request, using up one of its count. List, Clear and ToJson
 * let the table be inspected and emptied. Every access to the list and the id counter holds the
 * table's mutex.
 */
#include "sim/faults.hpp"

#include <utility>
#include <variant>

#include "sim/util.hpp"

namespace sim {

namespace {

// The actions a fault description turns on by a flag of the same name.
constexpr std::pair<FaultAction, const char*> kFlaggedActions[] = {
    {FaultAction::Malformed, "malformed"},
    {FaultAction::Truncate, "truncate"},
    {FaultAction::Close, "close"},
    {FaultAction::HugeBody, "huge-body"},
    {FaultAction::RedirectLoop, "redirect-loop"},
    {FaultAction::NoLocation303, "no-location-303"},
};

// Status and the flagged actions have their own names, and anything else, None included, is called
// "delay". Add keeps a fault with no action only when it has a delay.
const char* ActionName(FaultAction a) {
  if (a == FaultAction::Status) return "status";
  for (const auto& [action, name] : kFlaggedActions) {
    if (action == a) return name;
  }
  return "delay";
}

}  // namespace

Json Fault::ToJson() const {
  Json j{{"id", id},
         {"route", route},
         {"method", method},
         {"count", remaining},
         {"action", ActionName(action)}};
  // Members appear only when they apply: status and delay-ms when nonzero, body when set, and
  // bytes only for huge-body. "count" shows the uses left.
  if (status) j["status"] = status;
  if (body) j["body"] = *body;
  if (delayMs) j["delay-ms"] = delayMs;
  if (action == FaultAction::HugeBody) j["bytes"] = hugeBytes;
  return j;
}

std::variant<Fault, std::string> FaultTable::Add(const Json& fields) {
  if (!fields.is_object()) return std::string("a fault is a JSON object");
  Fault f;
  try {
    if (fields.contains("route")) {
      f.route = fields.at("route").get<std::string>();
    } else if (fields.contains("route-prefix")) {
      f.route = fields.at("route-prefix").get<std::string>();
    }
    if (f.route.empty() || f.route.front() != '/')
      return std::string("\"route\" must be a path prefix starting with /");
    if (fields.contains("method")) f.method = fields.at("method").get<std::string>();
    f.remaining = fields.value("count", 1);
    if (f.remaining < 1) return std::string("\"count\" must be at least 1");
    f.delayMs = fields.value("delay-ms", 0);
    if (f.delayMs < 0) return std::string("\"delay-ms\" must not be negative");
    if (fields.contains("body")) f.body = fields.at("body").get<std::string>();
    int actions = 0;
    for (const auto& [action, key] : kFlaggedActions) {
      // A flag counts only when true, so "close": false names no action. A non-boolean flag throws
      // and is returned as a "bad fault description" text.
      if (fields.contains(key) && fields.at(key).get<bool>()) {
        f.action = action;
        ++actions;
      }
    }
    // A status alone becomes the Status action, and with huge-body or redirect-loop it is kept as
    // an extra. Any other flag with a status refuses the fault, so {"route": "/x", "malformed":
    // true, "status": 500} is refused.
    if (fields.contains("status")) {
      f.status = fields.at("status").get<int>();
      if (f.status < 100 || f.status > 599) return std::string("\"status\" must be 100..599");
      if (f.action == FaultAction::None) {
        f.action = FaultAction::Status;
        ++actions;
      } else if (f.action != FaultAction::HugeBody && f.action != FaultAction::RedirectLoop) {
        return std::string("\"status\" goes with huge-body or redirect-loop only");
      }
    }
    if (fields.contains("bytes")) f.hugeBytes = fields.at("bytes").get<std::size_t>();
    if (actions > 1) return std::string("name one action per fault");
    if (actions == 0 && f.delayMs == 0)
      return std::string(
          "name an action: status, malformed, truncate, close, huge-body, redirect-loop, "
          "no-location-303 or delay-ms");
  } catch (const nlohmann::json::exception& e) {
    return std::string("bad fault description: ") + e.what();
  }
  std::lock_guard lock(mu_);
  f.id = nextId_++;
  faults_.push_back(f);
  return f;
}

std::optional<Fault> FaultTable::Take(const Call& call) {
  std::lock_guard lock(mu_);
  if (faults_.empty()) return std::nullopt;
  std::string decoded;
  for (const auto& s : call.segments) decoded += "/" + s;
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (!it->method.empty() && !EqualsIgnoreCase(it->method, call.method)) continue;
    // The route may prefix either the raw path or the path rebuilt from decoded segments, so
    // "/v4/a%2Fb" matches route "/v4/a/b" through the decoded form. Faults are tried in the order
    // they were added.
    if (call.rawPath.rfind(it->route, 0) != 0 && decoded.rfind(it->route, 0) != 0) continue;
    // The copy is made before the decrement, so the returned fault shows the count it had. The
    // loop returns right after erase, so the invalidated iterator is never touched.
    Fault taken = *it;
    if (--it->remaining == 0) faults_.erase(it);
    return taken;
  }
  return std::nullopt;
}

std::vector<Fault> FaultTable::List() const {
  std::lock_guard lock(mu_);
  return faults_;
}

void FaultTable::Clear() {
  std::lock_guard lock(mu_);
  faults_.clear();
}

}  // namespace sim
