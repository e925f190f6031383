// The plain-JSON scanner: wherever it reads a text through, RapidJSON's reader
// reads it too, with the same events.
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../../unit/kit_core/json_event_log.hpp"
#include "kit/core/json_scan.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The text in a block of its own size, so a read past its end is reported.
  const std::string text(reinterpret_cast<const char*>(data), size);
  testing_json::EventLog scanned;
  if (!kit::json::ScanPlainJSON(text, scanned)) return 0;
  testing_json::EventLog general;
  rapidjson::Reader reader;
  rapidjson::MemoryStream stream(text.data(), text.size());
  if (reader.Parse<rapidjson::kParseNumbersAsStringsFlag>(stream, general).IsError()) std::abort();
  if (general.lines != scanned.lines) std::abort();
  return 0;
}
