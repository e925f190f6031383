// Fault injection: the next answers of a route can be made to fail in chosen ways.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sim/http.hpp"

namespace sim {

enum class FaultAction {
  None,
  Status,
  Malformed,
  Truncate,
  Close,
  HugeBody,
  RedirectLoop,
  NoLocation303
};

struct Fault {
  int id = 0;
  std::string route;   // prefix of the request path (raw or decoded)
  std::string method;  // empty: any method
  int remaining = 1;
  FaultAction action = FaultAction::None;
  int status = 0;                   // for Status (and optionally HugeBody / RedirectLoop)
  std::optional<std::string> body;  // for Status: the raw body to send
  int delayMs = 0;                  // waited before answering (alone: a slow but normal answer)
  std::size_t hugeBytes = 64u << 20;

  Json ToJson() const;
};

class FaultTable {
 public:
  // Parses a fault description such as
  // {"route": "/v1/resource_instances", "count": 2, "status": 503}.
  // Returns the stored fault, or an error text.
  std::variant<Fault, std::string> Add(const Json& fields);
  // Takes one use of the first fault that matches the request.
  std::optional<Fault> Take(const Call& call);
  std::vector<Fault> List() const;
  void Clear();

 private:
  mutable std::mutex mu_;
  std::vector<Fault> faults_;
  int nextId_ = 1;
};

}  // namespace sim
