/*
 * Argument-count checks for the commands. Each Require function compares invocation.NArg() with
 * the counts it expects and returns either success or UsageError(message), so a command can bail
 * out on the result before it prompts or makes any request.
 */
#include "plugin/core/arguments.hpp"

#include <algorithm>
#include <string>

namespace qst {

namespace {

// The texts beginning so are shown with the command's help.
constexpr std::string_view kIncorrectUsage = "Incorrect usage.";

}  // namespace

// The kind is always Usage. Only the prefix "Incorrect usage." selects the style that also prints
// the help, so kNeedInstance is shown as a plain FAILED message without help.
tl::unexpected<kit::Error> UsageError(std::string_view message) {
  return kit::Fail(
      kit::Error(std::string(message), kit::Error::Kind::Usage),
      message.starts_with(kIncorrectUsage) ? kit::Error::Shown::Usage : kit::Error::Shown::Failed);
}

kit::Status RequireExactly(const kit::cli::Invocation& invocation, std::size_t count,
                           std::string_view message) {
  if (invocation.NArg() != count) return UsageError(message);
  return {};
}

kit::Status RequireAtLeast(const kit::cli::Invocation& invocation, std::size_t count,
                           std::string_view message) {
  if (invocation.NArg() < count) return UsageError(message);
  return {};
}

kit::Status RequireOneOf(const kit::cli::Invocation& invocation,
                         std::initializer_list<std::size_t> counts, std::string_view message) {
  // `counts` lists the accepted counts, for example {1, 2}; an empty list refuses every count.
  if (std::find(counts.begin(), counts.end(), invocation.NArg()) == counts.end()) {
    return UsageError(message);
  }
  return {};
}

kit::Status RequireOneId(const kit::cli::Invocation& invocation, std::string_view missing) {
  // Zero arguments report `missing`; two or more report kOnlyOneArgument, whatever `missing` says.
  if (invocation.NArg() == 0) return UsageError(missing);
  if (invocation.NArg() > 1) return UsageError(usage::kOnlyOneArgument);
  return {};
}

}  // namespace qst
