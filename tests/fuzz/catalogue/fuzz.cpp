// Message catalogues: any bytes as a catalogue file; every message of an
// accepted catalogue is translated with and without arguments. The locale
// helpers get the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/i18n/catalogue.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const kit::i18n::Args args{{"Name", "n"}, {"Count", "{{.Name}}"}, {"", "empty"}};
  (void)kit::i18n::FillPlaceholders(text, args);
  (void)kit::i18n::normalizeLocale(text);
  (void)kit::i18n::ParseLanguageTags(text);
  (void)kit::i18n::MatchingTags(text);
  (void)kit::i18n::MapChineseTag(text);

  auto catalogue = kit::i18n::Catalogue::Parse(text);
  if (!catalogue) return 0;
  for (const auto& id : catalogue->Ids()) {
    (void)catalogue->Find(id);
    (void)catalogue->Translate(id);
    (void)catalogue->Translate(id, &args);
  }
  (void)catalogue->Translate("absent", &args);
  return 0;
}
