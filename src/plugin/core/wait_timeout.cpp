#include "plugin/core/wait_timeout.hpp"

#include <charconv>
#include <cstdint>
#include <string>

namespace qst {

namespace {

// A hundred years: any bound beyond it is no bound at all, and stays far from
// overflowing the clock's arithmetic.
constexpr std::uint64_t kLongestBound = 100ull * 365 * 24 * 60 * 60;

}  // namespace

kit::Result<std::optional<std::chrono::seconds>> WaitTimeout(const kit::Environment& env) {
  const std::string value = env.Variable(kWaitTimeoutVariable);
  if (value.empty()) return std::nullopt;
  std::uint64_t seconds = 0;
  const bool digitsOnly = value.find_first_not_of("0123456789") == std::string::npos;
  const auto parsed = std::from_chars(value.data(), value.data() + value.size(), seconds);
  if (digitsOnly && parsed.ec == std::errc::result_out_of_range) return std::nullopt;
  if (!digitsOnly || parsed.ec != std::errc() || seconds == 0) {
    return kit::Fail("Invalid " + std::string(kWaitTimeoutVariable) + " \"" + value +
                         "\": give a whole number of seconds above 0, or leave it empty for no "
                         "limit",
                     kit::Error::Kind::Usage);
  }
  if (seconds > kLongestBound) return std::nullopt;
  return std::chrono::seconds(static_cast<std::int64_t>(seconds));
}

}  // namespace qst
