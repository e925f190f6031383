/*
 * Matches a route pattern against decoded path segments and records the segments taken by {name}
 * parts. For example, "deployments/{crn}/users/{name}" against deployments, c1, users, bob binds
 * crn to c1 and name to bob.
 */
#include "sim/route.hpp"

namespace sim {

// A linear search. With a repeated name the first one wins, and an absent name returns a shared
// empty string.
const std::string& PathParams::operator[](std::string_view name) const {
  static const std::string none;
  for (const auto& [key, value] : values_) {
    if (key == name) return value;
  }
  return none;
}

bool MatchPath(std::string_view pattern, const std::vector<std::string>& segments,
               PathParams& params) {
  params.Clear();
  std::size_t i = 0;
  while (!pattern.empty()) {
    const std::size_t slash = pattern.find('/');
    const std::string_view part = pattern.substr(0, slash);
    pattern = slash == std::string_view::npos ? std::string_view() : pattern.substr(slash + 1);
    // A ** part succeeds at once wherever it stands; parts after it are never examined.
    if (part == "**") return true;
    if (i == segments.size()) return false;
    if (part.size() >= 2 && part.front() == '{' && part.back() == '}') {
      params.Add(part.substr(1, part.size() - 2), segments[i]);
    } else if (part != segments[i]) {
      return false;
    }
    ++i;
  }
  // Without **, leftover segments make the match fail.
  return i == segments.size();
}

}  // namespace sim
