// Service answers: any text through the JSON reader and every record decoder;
// whatever decodes is encoded and written again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/core/json_writer.hpp"
#include "plugin/models/codec.hpp"
#include "plugin/models/parse.hpp"

namespace {

template <class T>
void DecodeAs(const kit::json::Value& json) {
  T record{};
  if (qst::models::Decode(json, record)) {
    (void)kit::json::Write(qst::models::Encode(record), -1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto json = qst::models::ParseJSON(text);
  if (!json) return 0;
  (void)kit::json::Write(*json, 2);
  (void)qst::models::NumberOf(*json);
  using namespace qst::models;
#define QST_FUZZ_DECODE(T) DecodeAs<T>(*json);
  QST_MODELS_FOR_EACH_RECORD(QST_FUZZ_DECODE)
#undef QST_FUZZ_DECODE
  return 0;
}
