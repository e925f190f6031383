/*
 * Holds the translations of one locale, either in a map parsed from JSON or in a span of messages
 * built into the program, and turns an identifier plus optional arguments into text. Find looks in
 * the map first and then searches the embedded span from its end. Translate fills placeholders and
 * falls back to the identifier itself. The two factory functions wrap catalogues in translate
 * functions; the second asks a fallback catalogue again whenever the chosen one returns the
 * identifier unchanged.
 */
#include "kit/i18n/catalogue.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "kit/core/text.hpp"

namespace kit::i18n {

namespace {

// Letters, digits and underscores, with no digit first; an empty name is rejected.
bool isIdentifier(std::string_view name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !(digit && i > 0)) return false;
  }
  return true;
}

}  // namespace

std::string FillPlaceholders(std::string_view text, const Args& args) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto open = text.find("{{", pos);
    if (open == std::string_view::npos) break;
    // Pairs each "{{" with the first "}}" after it; when either is missing the loop stops and the
    // rest of the text is copied as it stands.
    const auto close = text.find("}}", open + 2);
    if (close == std::string_view::npos) break;
    out.append(text.substr(pos, open - pos));
    // Only spaces and tabs are trimmed, so "{{ .Name }}" is a placeholder; the inner text must be
    // "." followed by an identifier.
    const auto inner = Trim(text.substr(open + 2, close - open - 2), " \t");
    if (inner.size() < 2 || inner[0] != '.' || !isIdentifier(inner.substr(1))) {
      // Not a placeholder: keep the braces and look for one further on.
      out += "{{";
      // Only the "{{" is consumed, so in "{{ {{.N}}" the first pair is kept as written and the
      // second is still filled.
      pos = open + 2;
      continue;
    }
    const auto value = args.find(std::string(inner.substr(1)));
    if (value != args.end()) {
      out += value->second;
    } else {
      // A valid placeholder without an argument is copied whole, braces included.
      out.append(text.substr(open, close + 2 - open));
    }
    pos = close + 2;
  }
  out.append(text.substr(pos));
  return out;
}

Result<Catalogue> Catalogue::Parse(std::string_view json) {
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(json);
  } catch (const nlohmann::json::exception& e) {
    return Fail(e.what(), Error::Kind::Decode);
  }
  if (!document.is_array()) return Fail("a catalogue is a JSON array", Error::Kind::Decode);
  Catalogue catalogue;
  for (const auto& entry : document) {
    // find is only called on an object; for other entries the default iterator is never compared,
    // since the is_object test fails first.
    const auto id = entry.is_object() ? entry.find("id") : nlohmann::json::const_iterator();
    if (!entry.is_object() || id == entry.end() || !id->is_string()) {
      return Fail("every message needs a text \"id\"", Error::Kind::Decode);
    }
    const auto translation = entry.find("translation");
    if (translation == entry.end() || !translation->is_string()) {
      return Fail("message \"" + id->get<std::string>() + "\" needs a text \"translation\"",
                  Error::Kind::Decode);
    }
    // Assignment overwrites, so when an identifier repeats, the last entry is kept.
    catalogue.messages_[id->get<std::string>()] = translation->get<std::string>();
  }
  return catalogue;
}

Catalogue Catalogue::Builtin(std::span<const EmbeddedMessage> messages) {
  Catalogue catalogue;
  // Only the span is stored, so the embedded messages must outlive the catalogue.
  catalogue.builtin_ = messages;
  return catalogue;
}

std::optional<std::string_view> Catalogue::Find(std::string_view id) const {
  // The transparent comparator lets a string_view be looked up without building a string.
  if (auto it = messages_.find(id); it != messages_.end()) return it->second;
  // Later entries win, as when parsing.
  for (auto it = builtin_.rbegin(); it != builtin_.rend(); ++it) {
    if (it->id == id) return it->translation;
  }
  return std::nullopt;
}

std::string Catalogue::Translate(std::string_view id, const Args* args) const {
  const auto translation = Find(id);
  if (!translation) return std::string(id);
  std::string text = args ? FillPlaceholders(*translation, *args) : std::string(*translation);
  // For example, a translation "{{.X}}" filled with an empty X renders empty and yields the
  // identifier.
  if (text.empty()) return std::string(id);
  return text;
}

std::vector<std::string> Catalogue::Ids() const {
  std::vector<std::string> ids;
  for (const auto& message : builtin_) ids.emplace_back(message.id);
  for (const auto& [id, translation] : messages_) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  // Sorting and then unique removes identifiers that repeat within the span or appear in both
  // sources.
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

TranslateFunc TranslateWith(std::shared_ptr<const Catalogue> catalogue) {
  return [catalogue = std::move(catalogue)](std::string_view id, const Args* args) {
    return catalogue->Translate(id, args);
  };
}

TranslateFunc TranslateWithFallback(std::shared_ptr<const Catalogue> chosen,
                                    std::shared_ptr<const Catalogue> fallback) {
  return [chosen = std::move(chosen), fallback = std::move(fallback)](std::string_view id,
                                                                      const Args* args) {
    std::string text = chosen->Translate(id, args);
    // A chosen translation that equals its identifier also causes the fallback lookup.
    if (text == id) return fallback->Translate(id, args);
    return text;
  };
}

}  // namespace kit::i18n
