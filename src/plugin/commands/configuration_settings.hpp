// The settings argument of deployment-configuration: one JSON object whose
// members are passed to the data service without being interpreted.
#pragma once

#include <string_view>

#include "kit/core/result.hpp"
#include "plugin/models/records.hpp"

namespace qst::commands {

// The members of the top-level object, each value kept as the JSON text it was
// written as (kit::json::Raw: numbers and strings exactly as written, white
// space aside). A repeated member keeps its last value. The literal null gives
// no settings. Anything else (malformed JSON, an array, a string, a number, a
// boolean) fails with "Could not parse JSON: " and the reason.
kit::Result<models::ConfigurationSettings> ParseSettings(std::string_view text);

}  // namespace qst::commands
