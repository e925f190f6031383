// Host configuration files: any bytes through both decoders; what decodes is
// encoded again and must decode once more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kit/configuration/records.hpp"

namespace {

template <class Data>
void RoundTrip(std::string_view bytes) {
  Data data;
  if (!data.Unmarshal(bytes)) return;
  (void)data.ToJSON();
  auto written = data.Marshal();
  if (!written) return;
  Data again;
  // What the decoder accepted and the encoder wrote must be readable.
  if (!again.Unmarshal(*written)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  RoundTrip<kit::configuration::SXConfigData>(bytes);
  RoundTrip<kit::configuration::CFConfigData>(bytes);
  (void)kit::configuration::ParseObject(bytes);
  return 0;
}
