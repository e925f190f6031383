// HTTP header maps: names kept in canonical form ("content-type" becomes
// "Content-Type"), each with its values in the order they were added.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kit::rest {

// The canonical form of a header name: the first letter and every letter after
// a hyphen in upper case, all other letters in lower case. A name holding a
// character that is not allowed in header names is returned unchanged.
std::string CanonicalHeaderKey(std::string_view name);

class Header {
 public:
  using Map = std::map<std::string, std::vector<std::string>>;

  Header() = default;
  Header(std::initializer_list<std::pair<std::string, std::vector<std::string>>> entries);

  // Appends a value to the header `name`.
  void Add(std::string_view name, std::string value);
  // Replaces every value of the header `name` with `value`.
  void Set(std::string_view name, std::string value);
  void Del(std::string_view name);
  // The first value of `name`, "" when there is none.
  std::string Get(std::string_view name) const;
  // Every value of `name` (empty when the header is absent).
  const std::vector<std::string>& Values(std::string_view name) const;
  bool Has(std::string_view name) const;

  bool empty() const { return map_.empty(); }
  Map::const_iterator begin() const { return map_.begin(); }
  Map::const_iterator end() const { return map_.end(); }
  const Map& map() const { return map_; }

  bool operator==(const Header&) const = default;

 private:
  Map map_;
};

}  // namespace kit::rest
