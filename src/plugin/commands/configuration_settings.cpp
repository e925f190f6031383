#include "plugin/commands/configuration_settings.hpp"

#include <optional>
#include <string>
#include <utility>

#include "kit/core/json_writer.hpp"
#include "plugin/models/parse.hpp"

namespace qst::commands {

namespace {

constexpr std::string_view kCouldNotParse = "Could not parse JSON: ";

std::string kindOf(const kit::json::Value& value) {
  if (kit::json::IsRaw(value) || value.is_number()) return "a number";
  if (value.is_array()) return "an array";
  if (value.is_string()) return "a string";
  if (value.is_boolean()) return "a boolean";
  return "a value";
}

// Walks the members of an object in JSON text that is known to be valid.
class MemberScanner {
 public:
  explicit MemberScanner(std::string_view text) : text_(text) {}

  // The member name's JSON text and the member value's JSON text, in order;
  // nullopt after the last member (or on anything unexpected).
  std::optional<std::pair<std::string_view, std::string_view>> next() {
    skipSpace();
    if (pos_ >= text_.size()) return std::nullopt;
    if (!started_) {
      if (text_[pos_] != '{') return std::nullopt;
      started_ = true;
      ++pos_;
      skipSpace();
    } else if (text_[pos_] == ',') {
      ++pos_;
      skipSpace();
    }
    if (pos_ >= text_.size() || text_[pos_] != '"') return std::nullopt;
    const std::size_t nameStart = pos_;
    skipString();
    const std::string_view name = text_.substr(nameStart, pos_ - nameStart);
    skipSpace();
    if (pos_ >= text_.size() || text_[pos_] != ':') return std::nullopt;
    ++pos_;
    skipSpace();
    const std::size_t valueStart = pos_;
    int depth = 0;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '"') {
        skipString();
        continue;
      }
      if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        if (depth == 0) break;
        --depth;
      } else if (c == ',' && depth == 0) {
        break;
      }
      ++pos_;
    }
    std::size_t valueEnd = pos_;
    while (valueEnd > valueStart && isSpace(text_[valueEnd - 1])) --valueEnd;
    if (valueEnd == valueStart) return std::nullopt;
    return std::make_pair(name, text_.substr(valueStart, valueEnd - valueStart));
  }

 private:
  static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  void skipSpace() {
    while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
  }
  // From an opening quote to just after the closing one.
  void skipString() {
    for (++pos_; pos_ < text_.size(); ++pos_) {
      if (text_[pos_] == '\\') {
        ++pos_;
      } else if (text_[pos_] == '"') {
        ++pos_;
        return;
      }
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  bool started_ = false;
};

}  // namespace

kit::Result<models::ConfigurationSettings> ParseSettings(std::string_view text) {
  auto parsed = models::ParseJSON(text);
  if (!parsed) return kit::Fail(std::string(kCouldNotParse) + parsed.error().message);
  models::ConfigurationSettings settings;
  if (parsed->is_null()) return settings;
  if (kit::json::IsRaw(*parsed) || !parsed->is_object()) {
    return kit::Fail(std::string(kCouldNotParse) + "expected an object, got " + kindOf(*parsed));
  }
  MemberScanner scanner(text);
  while (auto member = scanner.next()) {
    auto name = models::ParseJSON(member->first);
    if (!name || !name->is_string()) break;
    settings[name->get<std::string>()] = kit::json::Raw(member->second);
  }
  // The scanner only walks text the parser accepted; should the two ever
  // disagree, the parsed values are passed on instead.
  if (settings.size() != parsed->size()) {
    settings.clear();
    for (auto it = parsed->begin(); it != parsed->end(); ++it) settings[it.key()] = it.value();
  }
  return settings;
}

}  // namespace qst::commands
