// The service records, their JSON codecs, timestamps and JSON parsing.
#pragma once

#include "plugin/models/codec.hpp"      // IWYU pragma: export
#include "plugin/models/nullable.hpp"   // IWYU pragma: export
#include "plugin/models/parse.hpp"      // IWYU pragma: export
#include "plugin/models/records.hpp"    // IWYU pragma: export
#include "plugin/models/timestamp.hpp"  // IWYU pragma: export
