// Message catalogues and the choice of a catalogue from a locale text. Shared by
// the kit's translate function and the plug-in's own catalogue.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/core/result.hpp"
#include "kit/i18n/resources.hpp"

namespace kit::i18n {

using Args = std::map<std::string, std::string>;

// Fills every {{.Name}} placeholder (spaces inside the braces allowed) whose name
// is in `args`; other placeholders and any other {{...}} stay as written.
std::string FillPlaceholders(std::string_view text, const Args& args);

// The messages of one locale: a message identifier (the English text) and its
// translation.
class Catalogue {
 public:
  Catalogue() = default;
  // A catalogue file: a JSON array of objects with the text members "id" and
  // "translation". The last of several entries of one identifier wins.
  static Result<Catalogue> Parse(std::string_view json);
  // A catalogue over messages kept in the program; nothing is copied.
  static Catalogue Builtin(std::span<const EmbeddedMessage> messages);

  std::optional<std::string_view> Find(std::string_view id) const;
  // The translation of `id` with its placeholders filled from `args` (when
  // given). A missing identifier, or a translation that renders to an empty
  // text, comes out as `id` itself, unfilled.
  std::string Translate(std::string_view id, const Args* args = nullptr) const;
  // Every identifier, sorted.
  std::vector<std::string> Ids() const;

 private:
  std::span<const EmbeddedMessage> builtin_;
  std::map<std::string, std::string, std::less<>> messages_;
};

// A translate function: message identifier and optional arguments to text.
using TranslateFunc = std::function<std::string(std::string_view id, const Args* args)>;

// A function translating through one catalogue, which it keeps alive.
TranslateFunc TranslateWith(std::shared_ptr<const Catalogue> catalogue);

// A function translating through `chosen`; where that yields the identifier
// itself (no translation), the message is looked up again in `fallback`.
TranslateFunc TranslateWithFallback(std::shared_ptr<const Catalogue> chosen,
                                    std::shared_ptr<const Catalogue> fallback);

// --- Locale choice ---

// The locale key of a locale text: "_" replaced by "-", letters lowered
// (zh_Hans -> zh-hans).
std::string normalizeLocale(std::string_view locale);

// The language tags of a locale text: cut at ",", "." and ";", trimmed, pieces
// whose language is not recognised dropped (a character set such as UTF-8),
// normalised like locale keys, repeats dropped. "en_US.UTF-8" -> {"en-us"}.
std::vector<std::string> ParseLanguageTags(std::string_view text);

// zh-cn and zh-sg become zh-hans, zh-hk and zh-tw zh-hant; other tags are kept.
std::string MapChineseTag(std::string_view tag);

// The cumulative prefixes of a tag at its "-" boundaries, longest first
// (zh-hans-cn -> zh-hans-cn, zh-hans, zh).
std::vector<std::string> MatchingTags(std::string_view tag);

// Locale key -> file name for every "<dir>/<locale>.all.json" among `assetNames`.
std::map<std::string, std::string> SupportedLocales(const std::vector<std::string>& assetNames);

// The file of the first supported locale key that begins with a matching tag of
// the source's tags (tags in order, each Chinese-mapped, matching tags longest
// first); nullopt when none matches. Among several keys beginning with the same
// matching tag, the first in key order is taken.
std::optional<std::string> FindLocaleFile(std::string_view source,
                                          const std::map<std::string, std::string>& supported);

// --- The kit's catalogues ---

// The kit's supported-locale map, derived from its embedded file names.
const std::map<std::string, std::string>& supportedLocales();

// The kit catalogue stored under `name`, decompressed and parsed on first use and
// kept for the process. en_US comes from the plain strings kept in the program.
// Errors: "Could not load asset '<name>': <cause>", "Could not load translations
// '<name>': <cause>".
Result<std::shared_ptr<const Catalogue>> loadAsset(std::string_view name);

// The kit's English translate function.
TranslateFunc EnglishTranslateFunc();

// The translate function of the best kit catalogue for the sources (tried in
// order; empty ones skipped; exactly "en_US" stops at English), or English.
Result<TranslateFunc> Tfunc(const std::vector<std::string>& sources);

// Ends the process when an embedded catalogue cannot be loaded (a build fault).
[[noreturn]] void AbortLoading(const std::string& message);

}  // namespace kit::i18n
