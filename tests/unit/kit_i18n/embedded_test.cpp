/*
 * Checks the gzip-compressed locale catalogues built into the library. Each asset must decompress,
 * parse, hold the same 18 ids as the built-in English messages, and keep each id's placeholders
 * and newline count. loadAsset must serve the same texts, and supportedLocales must map a
 * lower-case locale key to its asset path. A small AssetStore built from hand-made gzip data
 * checks the error text for a missing file, a truncated one and one that is not gzip.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <regex>
#include <set>

#include "kit/i18n/catalogue.hpp"
#include "kit/i18n/resources.hpp"

namespace kit::i18n {
namespace {

std::multiset<std::string> placeholders(const std::string& text) {
  // Collects every {{.Name}} marker whose name is letters or underscores, with repeats, so a
  // translation must use each placeholder as many times as its id.
  static const std::regex placeholder(R"(\{\{\.[A-Za-z_]+\}\})");
  std::multiset<std::string> found;
  for (std::sregex_iterator it(text.begin(), text.end(), placeholder), end; it != end; ++it) {
    found.insert(it->str());
  }
  return found;
}

// Every embedded kit catalogue decompresses and parses, holds the English
// messages, keeps their placeholders and line breaks, and translates.
TEST(EmbeddedCatalogues, EveryLocaleLoadsFromItsGzipData) {
  const std::map<std::string, std::pair<std::string, std::string>> expected = {
      {"de_DE", {"FEHLGESCHLAGEN", "Ungültiges Token: "}},
      {"en_US", {"FAILED", "Invalid token: "}},
      {"es_ES", {"FALLIDO", "Token no válido: "}},
      {"fr_FR", {"ÉCHEC", "Jeton non valide : "}},
      {"it_IT", {"NON RIUSCITO", "Token non valido: "}},
      {"ja_JP", {"失敗", "無効なトークン: "}},
      {"ko_KR", {"실패", "올바르지 않은 토큰: "}},
      {"pt_BR", {"FALHA", "Token inválido: "}},
      {"zh_Hans", {"失败", "无效的令牌: "}},
      {"zh_Hant", {"失敗", "無效的記號: "}},
  };
  const auto english = Catalogue::Builtin(resources::BuiltinMessages());
  const auto ids = english.Ids();
  ASSERT_EQ(ids.size(), 18u);

  std::set<std::string> seen;
  for (const auto& name : resources::AssetNames()) {
    // Strips the i18n/resources/ prefix and the .all.json suffix: the length is the name's size
    // minus both. For example, i18n/resources/de_DE.all.json yields de_DE.
    const auto locale = name.substr(std::string("i18n/resources/").size(),
                                    name.size() - std::string("i18n/resources/.all.json").size());
    SCOPED_TRACE(name);
    ASSERT_TRUE(expected.contains(locale));
    seen.insert(locale);

    auto content = resources::Asset(name);
    ASSERT_TRUE(content) << content.error().message;
    auto catalogue = Catalogue::Parse(*content);
    ASSERT_TRUE(catalogue) << catalogue.error().message;
    EXPECT_EQ(catalogue->Ids(), ids);
    EXPECT_EQ(catalogue->Translate("FAILED"), expected.at(locale).first);
    EXPECT_EQ(catalogue->Translate("Invalid token: "), expected.at(locale).second);
    for (const auto& id : ids) {
      const std::string text(*catalogue->Find(id));
      EXPECT_FALSE(text.empty()) << id;
      EXPECT_EQ(placeholders(text), placeholders(id)) << id;
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(id.begin(), id.end(), '\n'))
          << id;
      if (locale == "en_US") {
        // English translations must be identical to their ids.
        EXPECT_EQ(text, id);
      }
    }
    // loadAsset serves the same catalogue (en_US from the plain strings).
    auto loaded = loadAsset(name);
    ASSERT_TRUE(loaded) << loaded.error().message;
    for (const auto& id : ids) EXPECT_EQ((*loaded)->Find(id), catalogue->Find(id)) << id;
  }
  EXPECT_EQ(seen.size(), expected.size());
  EXPECT_EQ(supportedLocales().size(), expected.size());
  // The key is lower-case with a hyphen, while the path keeps the asset's own spelling.
  EXPECT_EQ(supportedLocales().at("zh-hant"), "i18n/resources/zh_Hant.all.json");
}

std::string gzip(const std::string& text) {
  z_stream stream{};
  // 16 + MAX_WBITS makes zlib write a gzip header and trailer. The buffer adds slack to
  // deflateBound so that one Z_FINISH call can complete.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, text.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = text.size();
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = out.size();
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  // Keeps only the bytes deflate produced.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

TEST(AssetStore, ReportsMissingAndDamagedFiles) {
  const std::string good = gzip(R"([{"id": "OK", "translation": "Fine"}])");
  // Cutting the stream in half loses the gzip trailer, which the store reports as an unexpected
  // EOF.
  const std::string truncated = good.substr(0, good.size() / 2);
  const std::string garbage = "not gzip at all";
  auto bytes = [](const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
  };
  const EmbeddedFile files[] = {{"good.json", bytes(good), good.size()},
                                {"truncated.json", bytes(truncated), truncated.size()},
                                {"garbage.json", bytes(garbage), garbage.size()}};
  const AssetStore store(files);

  // Names come back in the order the files were given.
  EXPECT_EQ(store.AssetNames(),
            (std::vector<std::string>{"good.json", "truncated.json", "garbage.json"}));
  auto content = store.Asset("good.json");
  ASSERT_TRUE(content) << content.error().message;
  EXPECT_EQ(*content, R"([{"id": "OK", "translation": "Fine"}])");

  EXPECT_EQ(store.Asset("other.json").error().message, "Asset other.json not found");
  EXPECT_EQ(store.Asset("truncated.json").error().message,
            "Asset truncated.json can't read by error: Read \"truncated.json\": unexpected EOF");
  EXPECT_TRUE(store.Asset("garbage.json")
                  .error()
                  .message.starts_with(
                      "Asset garbage.json can't read by error: Read \"garbage.json\": gzip: "));
  // The built-in store reports a locale it lacks in the same way.
  EXPECT_EQ(resources::Asset("i18n/resources/nl_NL.all.json").error().message,
            "Asset i18n/resources/nl_NL.all.json not found");
}

}  // namespace
}  // namespace kit::i18n
