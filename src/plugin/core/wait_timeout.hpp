// The user's bound on how long a command waits for a task: QST_WAIT_TIMEOUT,
// in seconds.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "kit/core/environment.hpp"
#include "kit/core/result.hpp"

namespace qst {

inline constexpr std::string_view kWaitTimeoutVariable = "QST_WAIT_TIMEOUT";

// No bound when the variable is unset or empty (or so large that it bounds
// nothing in practice); otherwise it must be a whole number of seconds above
// 0, and anything else is an error that names the variable and the value.
kit::Result<std::optional<std::chrono::seconds>> WaitTimeout(const kit::Environment& env);

}  // namespace qst
