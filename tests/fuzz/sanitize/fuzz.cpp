// Trace masking: any dump text through Sanitize. A secret planted after a
// header name that is always masked must not come through.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kit/trace/sanitize.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)kit::trace::Sanitize(text);

  // Whatever precedes it, a header line "Authorization: <canary>" loses its value.
  static constexpr std::string_view kCanary = "QSTCANARY7f3a9";
  if (text.find(kCanary) != std::string_view::npos)
    return 0;  // the canary must be planted, not given
  std::string dump(text.substr(0, text.find_first_of("\r\n")));
  dump += "\nAuthorization: Bearer ";
  dump += kCanary;
  dump += "\n";
  if (kit::trace::Sanitize(dump).find(kCanary) != std::string::npos) std::abort();
  return 0;
}
