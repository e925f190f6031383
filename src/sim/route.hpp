// Path patterns of the simulator's routes: "deployments/{crn}/users/{name}" matches
// path segments one by one; "{name}" takes any one segment (an empty one too) and
// records it under its name; a final "**" takes whatever segments remain, none included.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim {

// The segments a pattern took for its "{name}" parts.
class PathParams {
 public:
  void Add(std::string_view name, std::string value) {
    values_.emplace_back(name, std::move(value));
  }
  // The segment taken for `name`; empty when the pattern has no such part.
  const std::string& operator[](std::string_view name) const;
  void Clear() { values_.clear(); }

 private:
  std::vector<std::pair<std::string_view, std::string>> values_;
};

// Whether the decoded path segments match the pattern; on a match `params` holds the
// taken segments (the pattern must outlive them, as the names point into it).
bool MatchPath(std::string_view pattern, const std::vector<std::string>& segments,
               PathParams& params);

}  // namespace sim
