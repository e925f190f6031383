/*
 * Keeps one process-wide translate function behind a mutex and chooses kit catalogues for locale
 * texts. English is built from messages kept in the program, with no parsing; other catalogues are
 * loaded from assets on first request and cached for the process. SetLocale resolves a locale
 * through Tfunc, ends the process if the chosen catalogue cannot be loaded, and then installs the
 * function. T reads that function under the lock and uses English while none is installed.
 */
#include "kit/i18n/i18n.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "kit/i18n/catalogue.hpp"

namespace kit::i18n {

namespace {

constexpr std::string_view englishFile = "i18n/resources/en_US.all.json";

const std::shared_ptr<const Catalogue>& englishCatalogue() {
  // Plain strings kept in the program: nothing to decompress or parse.
  static const auto catalogue =
      std::make_shared<const Catalogue>(Catalogue::Builtin(resources::BuiltinMessages()));
  return catalogue;
}

// The process-wide translate function; empty means English.
struct Current {
  std::mutex mutex;
  TranslateFunc translate;
};

Current& current() {
  static Current state;
  return state;
}

// The function is copied under the lock and called outside it, so a translation does not hold the
// mutex while SetLocale replaces the function, and the copy keeps its captured catalogue alive.
std::string translate(std::string_view id, const Args* args) {
  TranslateFunc translate;
  {
    std::lock_guard lock(current().mutex);
    translate = current().translate;
  }
  if (!translate) return englishCatalogue()->Translate(id, args);
  return translate(id, args);
}

}  // namespace

const std::map<std::string, std::string>& supportedLocales() {
  static const auto supported = SupportedLocales(resources::AssetNames());
  return supported;
}

Result<std::shared_ptr<const Catalogue>> loadAsset(std::string_view name) {
  // English bypasses the lock and the cache.
  if (name == englishFile) return englishCatalogue();
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const Catalogue>, std::less<>> loaded;
  // One mutex serialises every load, so concurrent requests for a name parse it once; a failed
  // load is not cached, and a later call tries again.
  std::lock_guard lock(mutex);
  if (auto it = loaded.find(name); it != loaded.end()) return it->second;
  auto content = resources::Asset(name);
  if (!content) {
    return Fail("Could not load asset '" + std::string(name) + "': " + content.error().message);
  }
  auto catalogue = Catalogue::Parse(*content);
  if (!catalogue) {
    return Fail("Could not load translations '" + std::string(name) +
                "': " + catalogue.error().message);
  }
  auto shared = std::make_shared<const Catalogue>(std::move(*catalogue));
  loaded.emplace(std::string(name), shared);
  return shared;
}

TranslateFunc EnglishTranslateFunc() {
  return TranslateWith(englishCatalogue());
}

Result<TranslateFunc> Tfunc(const std::vector<std::string>& sources) {
  for (const auto& source : sources) {
    if (source.empty()) continue;
    // Only the exact text "en_US" stops the search with English; other English locales still go
    // through the file lookup, and a source that matches nothing lets the next one be tried.
    if (source == "en_US") break;
    if (auto file = FindLocaleFile(source, supportedLocales())) {
      // When a matching file fails to load, its error is returned and later sources are not tried.
      KIT_TRY_ASSIGN(auto catalogue, loadAsset(*file));
      return TranslateWith(catalogue);
    }
  }
  return EnglishTranslateFunc();
}

void AbortLoading(const std::string& message) {
  // Only a fault of the build can get here: every catalogue is checked when it
  // is embedded, and the tests load each one.
  std::fputs((message + "\n").c_str(), stderr);
  // The flush is needed because _Exit does not flush streams or run exit handlers; the status is
  // 2.
  std::fflush(stderr);
  std::_Exit(2);
}

std::string T(std::string_view id) {
  return translate(id, nullptr);
}

std::string T(std::string_view id, const std::map<std::string, std::string>& args) {
  return translate(id, &args);
}

void SetLocale(std::string_view locale) {
  auto translate = Tfunc({std::string(locale)});
  if (!translate) AbortLoading(translate.error().message);
  std::lock_guard lock(current().mutex);
  current().translate = std::move(*translate);
}

}  // namespace kit::i18n
