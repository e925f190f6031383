/*
 * Keeps the plug-in's translate function in one process-wide slot guarded by a mutex. Init picks a
 * locale file from the embedded assets, loads it (English comes from the built-in messages instead
 * of being parsed) and installs a translator that falls back to English; a failed load goes to
 * AbortLoading. T copies the installed function under the lock and calls it outside, translating
 * with English directly while nothing is installed.
 */
#include "plugin/i18n/i18n.hpp"

#include <mutex>

#include "kit/i18n/catalogue.hpp"
#include "plugin/i18n/resources.hpp"

namespace qst::i18n {

namespace {

constexpr std::string_view englishFile = "i18n/resources/en_US.all.json";

// Built once on first use and shared by the English-only translator and by every fallback.
const std::shared_ptr<const kit::i18n::Catalogue>& englishCatalogue() {
  static const auto catalogue = std::make_shared<const kit::i18n::Catalogue>(
      kit::i18n::Catalogue::Builtin(resources::BuiltinMessages()));
  return catalogue;
}

// The plug-in's translate function; empty means English.
struct Current {
  std::mutex mutex;
  kit::i18n::TranslateFunc translate;
};

Current& current() {
  static Current state;
  return state;
}

kit::Result<std::shared_ptr<const kit::i18n::Catalogue>> load(std::string_view file) {
  // English never goes through the embedded file or the parser; it reuses the built-in catalogue.
  if (file == englishFile) return englishCatalogue();
  const kit::i18n::AssetStore store(resources::EmbeddedFiles());
  KIT_TRY_ASSIGN(auto content, store.Asset(file));
  KIT_TRY_ASSIGN(auto catalogue, kit::i18n::Catalogue::Parse(content));
  return std::make_shared<const kit::i18n::Catalogue>(std::move(catalogue));
}

}  // namespace

void Init(std::string_view contextLocale, const kit::Environment& env) {
  const kit::i18n::AssetStore store(resources::EmbeddedFiles());
  const auto supported = kit::i18n::SupportedLocales(store.AssetNames());
  std::optional<std::string> file;
  // The order sets priority: empty sources are skipped and the first one with a supported file
  // wins.
  for (const std::string& source :
       {std::string(contextLocale), env.Variable("LC_ALL"), env.Variable("LANG")}) {
    if (source.empty()) continue;
    file = kit::i18n::FindLocaleFile(source, supported);
    if (file) break;
  }
  kit::i18n::TranslateFunc translate;
  if (file) {
    auto catalogue = load(*file);
    if (!catalogue) kit::i18n::AbortLoading(catalogue.error().message);
    translate = kit::i18n::TranslateWithFallback(*catalogue, englishCatalogue());
  } else {
    translate = kit::i18n::TranslateWith(englishCatalogue());
  }
  std::lock_guard lock(current().mutex);
  current().translate = std::move(translate);
}

std::string T(std::string_view id) {
  kit::i18n::TranslateFunc translate;
  {
    std::lock_guard lock(current().mutex);
    // Copied so the call below runs without the lock, while a concurrent Init may replace the
    // stored function.
    translate = current().translate;
  }
  if (!translate) return englishCatalogue()->Translate(id);
  return translate(id, nullptr);
}

}  // namespace qst::i18n
