// Lists and maps of the service records. The services tell a member that was
// absent or null apart from one that arrived empty, and the JSON output keeps
// that difference: an absent list is written as null, an empty one as [].
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qst::models {

// A standard container that also knows whether it was present. A container
// holding elements is always present; an empty one is present only when it was
// decoded from an array/object or built from a container.
template <class Container>
class Nullable : public Container {
 public:
  using Container::Container;
  Nullable() = default;
  Nullable(Container items) : Container(std::move(items)), present_(true) {}

  bool present() const { return present_ || !this->empty(); }
  void setPresent(bool present) { present_ = present; }

  // An empty container that is written as [] or {} rather than null.
  static Nullable Empty() { return Nullable(Container{}); }

 private:
  bool present_ = false;
};

template <class T>
using List = Nullable<std::vector<T>>;

using TextMap = Nullable<std::map<std::string, std::string>>;

}  // namespace qst::models
