/*
 * A plugin's key-value store kept as one JSON object, data_, backed by a persistor. The map is
 * loaded once, on the first access of any kind. Reads take a shared lock. Set and Erase take an
 * exclusive lock, change the map, and save the whole map. Every typed getter goes through get: an
 * absent or null key gives the default, and otherwise a converter accepts the stored value in
 * loose forms, such as numbers and booleans written as strings. A failed conversion is reported as
 * PluginConfigInvalidTypeError naming the key, the expected type and the stored value.
 */
#include "kit/context/plugin_config.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "kit/configuration/records.hpp"
#include "kit/i18n/i18n.hpp"

namespace kit {

// The map as the persistor's record: written with sorted names and a
// two-space indent; read members are merged into the map.
class PluginConfig::Data : public configuration::DataInterface {
 public:
  // Holds only a reference, so each Data is built on the spot around data_ and must not outlive
  // it.
  explicit Data(json::Value& map) : map_(map) {}
  Result<std::string> Marshal() override { return json::Write(configuration::SortKeys(map_), 2); }
  Status Unmarshal(std::string_view bytes) override {
    KIT_TRY_ASSIGN(auto object, configuration::ParseObject(bytes));
    // Merge, not replace: keys in the file overwrite those in memory and keys only in memory stay.
    // When ParseObject fails, the map is left untouched.
    for (auto& [key, value] : object.items()) map_[key] = value;
    return {};
  }

 private:
  json::Value& map_;
};

namespace {

// The type names of the host's own messages about stored values.
constexpr json::KindNames kStoredTypes{
    "float64", "string", "bool", "[]interface {}", "map[string]interface {}", "<nil>"};

// Only booleans and these exact twelve spellings convert. "yes", " true" and the number 1 all
// fail.
std::optional<bool> toBool(const json::Value& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (!value.is_string()) return std::nullopt;
  const auto& text = value.get_ref<const std::string&>();
  for (const char* word : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (text == word) return true;
  }
  for (const char* word : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (text == word) return false;
  }
  return std::nullopt;
}

std::optional<double> parseFloat(std::string_view text) {
  // from_chars rejects a leading '+', so one is stripped, e.g. "+2.5" gives 2.5. "+-1", "++1" and
  // "+" keep their sign and fail.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') {
    text.remove_prefix(1);
  }
  double parsed = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // Values beyond double's range, such as "1e400", return an error from from_chars and so fail.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return parsed;
}

std::optional<double> toFloat(const json::Value& value) {
  // Every JSON number converts, integers included; very large integers may lose precision as
  // doubles.
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return parseFloat(value.get_ref<const std::string&>());
  return std::nullopt;
}

std::optional<std::int64_t> parseInt(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  // Base comes from the prefix after the sign: "-0x10" gives -16 and "010" gives 8. "0" stays
  // decimal. "0x" alone falls into the octal branch, leaving "x", which fails, and "08" fails the
  // same way.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.size() > 1 && text[0] == '0') {
    base = 8;
    text.remove_prefix(1);
  }
  // Rejects a second sign, as in "--5" or "0x-1", and a prefix with no digits after it.
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  std::uint64_t magnitude = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    // Negative magnitudes may reach 2^63: "-9223372036854775808" gives the minimum. Positive ones
    // stop at 2^63-1, so "9223372036854775808" fails. Magnitudes past 2^64-1 fail in from_chars.
    if (magnitude > max + 1) return std::nullopt;
    return magnitude == max + 1 ? std::numeric_limits<std::int64_t>::min()
                                : -static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > max) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

std::optional<std::int64_t> toInt(const json::Value& value) {
  if (value.is_number_unsigned()) {
    auto number = value.get<std::uint64_t>();
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    // Unlike strings, unsigned JSON numbers above the int64 maximum are clamped rather than
    // rejected.
    return number > static_cast<std::uint64_t>(max) ? max : static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2. The bound 9223372036854775808.0 is
    // 2^63, one past the maximum.
    double truncated = std::trunc(value.get<double>());
    // Out of range numbers stop at the nearest representable integer.
    if (truncated >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (truncated < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(truncated);
  }
  if (value.is_string()) return parseInt(value.get_ref<const std::string&>());
  return std::nullopt;
}

// Plain decimal notation with the fewest digits that read back as `number`.
std::string plainDecimal(double number) {
  // The widest fixed forms of a double, a few hundred characters, fit in 512. For example, 1e21
  // gives "1000000000000000000000", 0.1 gives "0.1" and 3.0 gives "3". FormatFloat is used only if
  // to_chars still fails.
  char buffer[512];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
  if (error != std::errc()) return json::FormatFloat(number);
  return std::string(buffer, end);
}

std::optional<std::string> toString(const json::Value& value) {
  // Arrays, objects and null do not convert. A null element therefore fails a whole string slice
  // or map, although a null top-level value never reaches here.
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  if (value.is_number_float()) return plainDecimal(value.get<double>());
  return std::nullopt;
}

// Converters of an array or an object whose members all convert.
template <class T, class Convert>
auto sliceOf(Convert convert) {
  // The first element that fails to convert fails the whole slice. An empty array gives an empty
  // vector.
  return [convert](const json::Value& value) -> std::optional<std::vector<T>> {
    if (!value.is_array()) return std::nullopt;
    std::vector<T> out;
    for (const auto& element : value) {
      auto converted = convert(element);
      if (!converted) return std::nullopt;
      out.push_back(std::move(*converted));
    }
    return out;
  };
}

// Same rule for objects. The result is a std::map, so members come back ordered by name whatever
// their order in the file.
template <class T, class Convert>
auto mapOf(Convert convert) {
  return [convert](const json::Value& value) -> std::optional<std::map<std::string, T>> {
    if (!value.is_object()) return std::nullopt;
    std::map<std::string, T> out;
    for (const auto& [name, member] : value.items()) {
      auto converted = convert(member);
      if (!converted) return std::nullopt;
      out[name] = std::move(*converted);
    }
    return out;
  };
}

// Accepts anything, so GetSlice and GetStringMap check only that the value is an array or an
// object.
std::optional<json::Value> asIs(const json::Value& value) {
  return value;
}

std::string saveErrorPrefix() {
  return i18n::T("Unable to save plugin config: ");
}

}  // namespace

std::string PluginConfigInvalidTypeError::Message() const {
  // The stored value's kind is named with kStoredTypes. For example, key "port" holding true read
  // as int gives "... expected type int, but got bool".
  return "plugin config: invalid type of value for key '" + Key + "', expected type " +
         ExpectedType + ", but got " + std::string(json::KindName(Value, kStoredTypes));
}

PluginConfig::PluginConfig(std::unique_ptr<configuration::Persistor> persistor,
                           std::function<void(const Error&)> onLoadError)
    : persistor_(std::move(persistor)), onLoadError_(std::move(onLoadError)) {}

// Reads and writes the file at `filePath` through a DiskPersistor that uses `env`.
PluginConfig::PluginConfig(const std::string& filePath, Environment& env,
                           std::function<void(const Error&)> onLoadError)
    : PluginConfig(std::make_unique<configuration::DiskPersistor>(filePath, env),
                   std::move(onLoadError)) {}

void PluginConfig::ensureLoaded() const {
  // Readers hold only the shared lock, so this separate mutex keeps two first readers from loading
  // at once.
  std::lock_guard guard(loadMutex_);
  if (loaded_) return;
  // Set before loading, so a failed load is reported once and never retried; the map keeps
  // whatever it held.
  loaded_ = true;
  Data data(data_);
  auto loaded = persistor_->Load(data);
  // `onLoadError` may be empty, in which case load failures are dropped silently.
  if (!loaded && onLoadError_) onLoadError_(loaded.error());
}

Status PluginConfig::save() {
  Data data(data_);
  auto saved = persistor_->Save(data);
  // The error keeps its kind; only the message gains the translated prefix.
  if (!saved) return Fail(saveErrorPrefix() + saved.error().message, saved.error().kind);
  return {};
}

template <class T, class Convert>
PluginConfigResult<T> PluginConfig::get(std::string_view key, T defaultValue,
                                        std::string_view expectedType, Convert convert) const {
  std::shared_lock lock(mutex_);
  ensureLoaded();
  auto it = data_.find(key);
  // A stored null counts as absent, so it gives the default rather than a type error.
  if (it == data_.end() || it->is_null()) return defaultValue;
  auto converted = convert(*it);
  if (!converted) {
    return tl::unexpected(
        PluginConfigInvalidTypeError{std::string(key), std::string(expectedType), *it});
  }
  return std::move(*converted);
}

Status PluginConfig::Erase(std::string_view key) {
  std::unique_lock lock(mutex_);
  ensureLoaded();
  // The file is rewritten even when the key was not present.
  if (auto it = data_.find(key); it != data_.end()) data_.erase(it);
  return save();
}

bool PluginConfig::Exists(std::string_view key) const {
  std::shared_lock lock(mutex_);
  ensureLoaded();
  auto it = data_.find(key);
  // Same absence rule as get: a key holding null does not exist.
  return it != data_.end() && !it->is_null();
}

std::optional<json::Value> PluginConfig::Get(std::string_view key) const {
  std::shared_lock lock(mutex_);
  ensureLoaded();
  auto it = data_.find(key);
  if (it == data_.end() || it->is_null()) return std::nullopt;
  return *it;
}

json::Value PluginConfig::GetWithDefault(std::string_view key, json::Value defaultValue) const {
  // Get takes and releases the lock itself, so no lock is held here.
  auto value = Get(key);
  return value ? std::move(*value) : std::move(defaultValue);
}

PluginConfigResult<bool> PluginConfig::GetBool(std::string_view key) const {
  // The plain getters give false, 0, "" or an empty container for an absent key, but still fail on
  // a value that does not convert.
  return GetBoolWithDefault(key, false);
}

PluginConfigResult<bool> PluginConfig::GetBoolWithDefault(std::string_view key,
                                                          bool defaultValue) const {
  return get(key, defaultValue, "bool", toBool);
}

PluginConfigResult<double> PluginConfig::GetFloat(std::string_view key) const {
  return GetFloatWithDefault(key, 0);
}

PluginConfigResult<std::vector<double>> PluginConfig::GetFloatSlice(std::string_view key) const {
  return get(key, std::vector<double>{}, "[]float64", sliceOf<double>(toFloat));
}

PluginConfigResult<double> PluginConfig::GetFloatWithDefault(std::string_view key,
                                                             double defaultValue) const {
  return get(key, defaultValue, "float", toFloat);
}

PluginConfigResult<std::int64_t> PluginConfig::GetInt(std::string_view key) const {
  return GetIntWithDefault(key, 0);
}

PluginConfigResult<std::vector<std::int64_t>> PluginConfig::GetIntSlice(
    std::string_view key) const {
  return get(key, std::vector<std::int64_t>{}, "[]int", sliceOf<std::int64_t>(toInt));
}

PluginConfigResult<std::int64_t> PluginConfig::GetIntWithDefault(std::string_view key,
                                                                 std::int64_t defaultValue) const {
  return get(key, defaultValue, "int", toInt);
}

PluginConfigResult<std::string> PluginConfig::GetString(std::string_view key) const {
  return GetStringWithDefault(key, "");
}

PluginConfigResult<std::map<std::string, json::Value>> PluginConfig::GetStringMap(
    std::string_view key) const {
  return get(key, std::map<std::string, json::Value>{}, "map[string]interface{}",
             mapOf<json::Value>(asIs));
}

PluginConfigResult<std::map<std::string, std::string>> PluginConfig::GetStringMapString(
    std::string_view key) const {
  return get(key, std::map<std::string, std::string>{}, "map[string]string",
             mapOf<std::string>(toString));
}

PluginConfigResult<std::vector<std::string>> PluginConfig::GetStringSlice(
    std::string_view key) const {
  return get(key, std::vector<std::string>{}, "[]string", sliceOf<std::string>(toString));
}

PluginConfigResult<std::string> PluginConfig::GetStringWithDefault(std::string_view key,
                                                                   std::string defaultValue) const {
  return get(key, std::move(defaultValue), "string", toString);
}

PluginConfigResult<std::vector<json::Value>> PluginConfig::GetSlice(std::string_view key) const {
  return get(key, std::vector<json::Value>{}, "[]interface{}", sliceOf<json::Value>(asIs));
}

Status PluginConfig::Set(std::string_view key, json::Value value) {
  std::unique_lock lock(mutex_);
  ensureLoaded();
  // Stays in the map even if save fails, so later reads see the value the file lacks. Storing null
  // keeps the key in the file but makes it read as absent.
  data_[std::string(key)] = std::move(value);
  return save();
}

}  // namespace kit
