// The kit's translate function: the kit's own texts ("OK", "FAILED", prompt
// and trace texts, a few error texts) pass through it. It is process-wide and
// English until SetLocale installs the catalogue chosen for the user's locale.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace kit::i18n {

// The text of the message `id` in the current catalogue. A message the
// catalogue lacks comes out as `id` itself.
std::string T(std::string_view id);

// As above, with every {{.Name}} placeholder filled from `args` (a placeholder
// without a value stays as written). A message the catalogue lacks comes out as
// `id` with its placeholders unfilled.
std::string T(std::string_view id, const std::map<std::string, std::string>& args);

// Installs the translate function of the catalogue that best matches `locale`
// (English when nothing matches, or for "" and "en_US").
void SetLocale(std::string_view locale);

}  // namespace kit::i18n
