#include "plugin/core/arguments.hpp"

#include <algorithm>
#include <string>

namespace qst {

namespace {

tl::unexpected<kit::Error> usageError(std::string_view message) {
  return kit::Fail(std::string(message), kit::Error::Kind::Usage);
}

}  // namespace

kit::Status RequireExactly(const kit::cli::Invocation& invocation, std::size_t count,
                           std::string_view message) {
  if (invocation.NArg() != count) return usageError(message);
  return {};
}

kit::Status RequireAtLeast(const kit::cli::Invocation& invocation, std::size_t count,
                           std::string_view message) {
  if (invocation.NArg() < count) return usageError(message);
  return {};
}

kit::Status RequireOneOf(const kit::cli::Invocation& invocation,
                         std::initializer_list<std::size_t> counts, std::string_view message) {
  if (std::find(counts.begin(), counts.end(), invocation.NArg()) == counts.end()) {
    return usageError(message);
  }
  return {};
}

kit::Status RequireOneId(const kit::cli::Invocation& invocation, std::string_view missing) {
  if (invocation.NArg() == 0) return usageError(missing);
  if (invocation.NArg() > 1) return usageError(usage::kOnlyOneArgument);
  return {};
}

}  // namespace qst
