// Small text, time and encoding helpers of the service simulator.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim {

using TimePoint = std::chrono::system_clock::time_point;
using Clock = std::function<TimePoint()>;

// RFC 3339 in UTC with a "Z" zone; fractional seconds only when `millis` is set.
std::string FormatTime(TimePoint t, bool millis = false);

// Percent-decoding; `plusAsSpace` also turns "+" into a space (form encoding).
std::string PercentDecode(std::string_view text, bool plusAsSpace);
// Form encoding of one query component: unreserved bytes stay, space becomes "+".
std::string FormEncode(std::string_view text);
// Percent-encoding of a URI user-information part.
std::string UserinfoEncode(std::string_view text);
// Splits "a=1&b=2" into decoded pairs, in order.
std::vector<std::pair<std::string, std::string>> ParseForm(std::string_view text);

std::string Base64Encode(std::string_view data, bool pad = true);
std::optional<std::string> Base64Decode(std::string_view text);

// A stable 64-bit hash and a GUID-shaped text derived from a seed text.
std::uint64_t Hash64(std::string_view text);
std::string StableGuid(std::string_view seed);
std::string StableHex(std::string_view seed, std::size_t length);
// Fresh random hexadecimal text (thread-safe).
std::string RandomHex(std::size_t bytes);
std::string RandomGuid();

// Glob match where "*" stands for any run of bytes.
bool GlobMatch(std::string_view pattern, std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// Quotes a word for display in a shell command line when it needs quoting.
std::string ShellQuote(std::string_view word);
// Appends text as a JSON string literal (quotes and escapes included).
void AppendJsonString(std::string& out, std::string_view text);
// Joins a directory and a file name with one "/" (the name alone when the directory is empty).
std::string JoinPath(std::string_view dir, std::string_view name);

}  // namespace sim
