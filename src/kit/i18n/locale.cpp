/*
 * Turns locale texts into normalised language tags and matches them against the available
 * catalogue files. ParseLanguageTags splits a text and keeps the pieces whose language is
 * recognised. FindLocaleFile maps each tag's Chinese regional forms, walks the tag's prefixes from
 * longest to shortest, and returns the file of the first supported key that begins with that
 * prefix. SupportedLocales builds that key-to-file map from asset names.
 */
#include <algorithm>
#include <set>

#include "kit/core/text.hpp"
#include "kit/i18n/catalogue.hpp"

namespace kit::i18n {

namespace {

// Languages recognised in a locale text: the two-letter codes (with the
// withdrawn iw, in, ji) and a few three-letter ones. Anything else, such as a
// character set name, is not a language.
const std::set<std::string_view>& knownLanguages() {
  static const std::set<std::string_view> languages = {
      "aa", "ab", "ae", "af", "ak", "am",  "an",  "ar",  "as",  "av",  "ay",  "az",  "ba",  "be",
      "bg", "bh", "bi", "bm", "bn", "bo",  "br",  "bs",  "ca",  "ce",  "ch",  "co",  "cr",  "cs",
      "cu", "cv", "cy", "da", "de", "dv",  "dz",  "ee",  "el",  "en",  "eo",  "es",  "et",  "eu",
      "fa", "ff", "fi", "fj", "fo", "fr",  "fy",  "ga",  "gd",  "gl",  "gn",  "gu",  "gv",  "ha",
      "he", "hi", "ho", "hr", "ht", "hu",  "hy",  "hz",  "ia",  "id",  "ie",  "ig",  "ii",  "ik",
      "in", "io", "is", "it", "iu", "iw",  "ja",  "ji",  "jv",  "ka",  "kg",  "ki",  "kj",  "kk",
      "kl", "km", "kn", "ko", "kr", "ks",  "ku",  "kv",  "kw",  "ky",  "la",  "lb",  "lg",  "li",
      "ln", "lo", "lt", "lu", "lv", "mg",  "mh",  "mi",  "mk",  "ml",  "mn",  "mr",  "ms",  "mt",
      "my", "na", "nb", "nd", "ne", "ng",  "nl",  "nn",  "no",  "nr",  "nv",  "ny",  "oc",  "oj",
      "om", "or", "os", "pa", "pi", "pl",  "ps",  "pt",  "qu",  "rm",  "rn",  "ro",  "ru",  "rw",
      "sa", "sc", "sd", "se", "sg", "si",  "sk",  "sl",  "sm",  "sn",  "so",  "sq",  "sr",  "ss",
      "st", "su", "sv", "sw", "ta", "te",  "tg",  "th",  "ti",  "tk",  "tl",  "tn",  "to",  "tr",
      "ts", "tt", "tw", "ty", "ug", "uk",  "ur",  "uz",  "ve",  "vi",  "vo",  "wa",  "wo",  "xh",
      "yi", "yo", "za", "zh", "zu", "ast", "ceb", "chr", "ckb", "fil", "gsw", "haw", "kab", "yue"};
  return languages;
}

}  // namespace

// Only ASCII letters are lowered, the same under any locale.
std::string normalizeLocale(std::string_view locale) {
  std::string key(locale);
  for (char& c : key) {
    if (c == '_') c = '-';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

std::vector<std::string> ParseLanguageTags(std::string_view text) {
  std::vector<std::string> tags;
  std::size_t start = 0;
  // The "<=" test also processes the piece after the last separator, and an empty text as one
  // empty piece; start = end + 1 then passes the size and ends the loop. "en_US.UTF-8" gives
  // "en-us", then "utf-8", which is dropped because "utf" is not a known language.
  while (start <= text.size()) {
    auto end = text.find_first_of(",.;", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string tag = normalizeLocale(Trim(text.substr(start, end - start)));
    // The part before the first "-", or the whole tag when it has none.
    const std::string_view language = std::string_view(tag).substr(0, tag.find('-'));
    if (knownLanguages().contains(language) &&
        std::find(tags.begin(), tags.end(), tag) == tags.end()) {
      tags.push_back(tag);
    }
    start = end + 1;
  }
  return tags;
}

std::string MapChineseTag(std::string_view tag) {
  if (tag == "zh-cn" || tag == "zh-sg") return "zh-hans";
  if (tag == "zh-hk" || tag == "zh-tw") return "zh-hant";
  return std::string(tag);
}

std::vector<std::string> MatchingTags(std::string_view tag) {
  std::vector<std::string> prefixes;
  for (auto end = tag.size(); end != std::string_view::npos && end > 0;
       end = tag.rfind('-', end - 1)) {
    prefixes.emplace_back(tag.substr(0, end));
  }
  return prefixes;
}

std::map<std::string, std::string> SupportedLocales(const std::vector<std::string>& assetNames) {
  static constexpr std::string_view suffix = ".all.json";
  std::map<std::string, std::string> supported;
  for (const auto& name : assetNames) {
    std::string_view base(name);
    if (auto slash = base.rfind('/'); slash != std::string_view::npos)
      base.remove_prefix(slash + 1);
    // Skips names without the suffix and a name that is only the suffix, which would give an empty
    // key.
    if (!base.ends_with(suffix) || base.size() == suffix.size()) continue;
    base.remove_suffix(suffix.size());
    // emplace keeps the first file when two names normalise to the same key.
    supported.emplace(normalizeLocale(base), name);
  }
  return supported;
}

std::optional<std::string> FindLocaleFile(std::string_view source,
                                          const std::map<std::string, std::string>& supported) {
  for (const auto& tag : ParseLanguageTags(source)) {
    for (const auto& prefix : MatchingTags(MapChineseTag(tag))) {
      // Keys are visited in sorted order, so "zh" matches "zh-hans" before "zh-hant". A tag
      // "zh-tw" becomes "zh-hant" and tries "zh-hant", then "zh".
      for (const auto& [key, file] : supported) {
        if (key.starts_with(prefix)) return file;
      }
    }
  }
  return std::nullopt;
}

}  // namespace kit::i18n
