// The plug-in's own message catalogue (English and Simplified Chinese), with
// its translate function chosen once at start-up.
#pragma once

#include <string>
#include <string_view>

#include "kit/core/environment.hpp"

namespace qst::i18n {

// Chooses the plug-in's catalogue from the context's locale, then the
// environment variables LC_ALL and LANG; English when none of them matches.
void Init(std::string_view contextLocale, const kit::Environment& env);

// The text of the message `id`; English (or `id` itself) where the chosen
// catalogue has no translation.
std::string T(std::string_view id);

}  // namespace qst::i18n
