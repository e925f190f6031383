// The plug-in's own configuration: one JSON object in "config.json" in the
// plug-in's directory, read into a map of generic values and offered through
// typed getters.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "kit/configuration/persistor.hpp"
#include "kit/core/environment.hpp"
#include "kit/core/json_writer.hpp"
#include "kit/core/result.hpp"

namespace kit {

// A stored value that the getter cannot convert. Value is the stored value.
struct PluginConfigInvalidTypeError {
  std::string Key;
  std::string ExpectedType;
  json::Value Value;

  // "plugin config: invalid type of value for key '<key>', expected type
  // <expected>, but got <type>", the type named as the host tool names it
  // ("float64", "string", "bool", "[]interface {}", "map[string]interface {}").
  std::string Message() const;
};

// A getter's answer: the converted value, the default when the key holds no
// value (or null), or the error when the value does not convert. On error the
// answer is the default: `config.GetIntWithDefault("k", 5).value_or(5)`.
template <class T>
using PluginConfigResult = tl::expected<T, PluginConfigInvalidTypeError>;

class PluginConfig {
 public:
  // `onLoadError` receives the failure when the file cannot be loaded on first
  // use (the plug-in context stops the process with the failure's text). A
  // missing file is created containing {}; a file that cannot be decoded is
  // reported and left as it is.
  PluginConfig(std::unique_ptr<configuration::Persistor> persistor,
               std::function<void(const Error&)> onLoadError);
  // The file at `filePath`, kept as the host's files are (DiskPersistor).
  PluginConfig(const std::string& filePath, Environment& env,
               std::function<void(const Error&)> onLoadError);

  // Removes the key and saves.
  Status Erase(std::string_view key);
  // True when the key holds a value that is not null.
  bool Exists(std::string_view key) const;
  std::optional<json::Value> Get(std::string_view key) const;
  // A boolean, or one of the strings 1 t T TRUE true True / 0 f F FALSE false False.
  PluginConfigResult<bool> GetBool(std::string_view key) const;
  PluginConfigResult<bool> GetBoolWithDefault(std::string_view key, bool defaultValue) const;
  // A number, or a string holding a floating-point number.
  PluginConfigResult<double> GetFloat(std::string_view key) const;
  PluginConfigResult<std::vector<double>> GetFloatSlice(std::string_view key) const;
  PluginConfigResult<double> GetFloatWithDefault(std::string_view key, double defaultValue) const;
  // A number truncated toward zero, or a string holding a 64-bit integer
  // (prefix "0x" hexadecimal, a leading "0" octal, otherwise decimal).
  PluginConfigResult<std::int64_t> GetInt(std::string_view key) const;
  PluginConfigResult<std::vector<std::int64_t>> GetIntSlice(std::string_view key) const;
  PluginConfigResult<std::int64_t> GetIntWithDefault(std::string_view key,
                                                     std::int64_t defaultValue) const;
  // A string; a boolean as "true"/"false"; a number in plain decimal notation
  // with the fewest digits that give it back.
  PluginConfigResult<std::string> GetString(std::string_view key) const;
  PluginConfigResult<std::map<std::string, json::Value>> GetStringMap(std::string_view key) const;
  PluginConfigResult<std::map<std::string, std::string>> GetStringMapString(
      std::string_view key) const;
  PluginConfigResult<std::vector<std::string>> GetStringSlice(std::string_view key) const;
  PluginConfigResult<std::string> GetStringWithDefault(std::string_view key,
                                                       std::string defaultValue) const;
  // The stored list unchanged.
  PluginConfigResult<std::vector<json::Value>> GetSlice(std::string_view key) const;
  json::Value GetWithDefault(std::string_view key, json::Value defaultValue) const;
  // Stores the value and saves. A failed save keeps the change in memory and
  // returns "Unable to save plugin config: " (translated) and the cause.
  Status Set(std::string_view key, json::Value value);

 private:
  class Data;
  template <class T, class Convert>
  PluginConfigResult<T> get(std::string_view key, T defaultValue, std::string_view expectedType,
                            Convert convert) const;
  void ensureLoaded() const;
  Status save();

  std::unique_ptr<configuration::Persistor> persistor_;
  std::function<void(const Error&)> onLoadError_;
  mutable std::shared_mutex mutex_;
  mutable std::mutex loadMutex_;
  mutable bool loaded_ = false;
  mutable json::Value data_ = json::Value::object();
};

}  // namespace kit
