// The plug-in's configuration file: any bytes as the file's contents, then
// every typed getter on every stored key and on a missing one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/configuration/persistor.hpp"
#include "kit/configuration/records.hpp"
#include "kit/context/plugin_config.hpp"

namespace {

// A file held in memory.
class MemoryPersistor final : public kit::configuration::Persistor {
 public:
  explicit MemoryPersistor(std::string bytes) : bytes_(std::move(bytes)) {}
  bool Exists() const override { return true; }
  kit::Status Load(kit::configuration::DataInterface& data) override {
    return data.Unmarshal(bytes_);
  }
  kit::Status Save(kit::configuration::DataInterface& data) override {
    auto written = data.Marshal();
    if (!written) return kit::Fail(written.error());
    bytes_ = *written;
    return {};
  }
  kit::Status Update(const Change& change) override {
    auto next = change(bytes_);
    if (!next) return kit::Fail(next.error());
    if (*next) bytes_ = **next;
    return {};
  }

 private:
  std::string bytes_;
};

void ReadEveryWay(const kit::PluginConfig& config, const std::string& key) {
  (void)config.Exists(key);
  (void)config.Get(key);
  (void)config.GetBool(key);
  (void)config.GetBoolWithDefault(key, true);
  (void)config.GetFloat(key);
  (void)config.GetFloatSlice(key);
  (void)config.GetFloatWithDefault(key, 1.5);
  (void)config.GetInt(key);
  (void)config.GetIntSlice(key);
  (void)config.GetIntWithDefault(key, 7);
  (void)config.GetString(key);
  (void)config.GetStringMap(key);
  (void)config.GetStringMapString(key);
  (void)config.GetStringSlice(key);
  (void)config.GetStringWithDefault(key, "d");
  (void)config.GetSlice(key);
  (void)config.GetWithDefault(key, kit::json::Value("d"));
  auto bad = config.GetInt(key);
  if (!bad) (void)bad.error().Message();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  bool failed = false;
  kit::PluginConfig config(std::make_unique<MemoryPersistor>(bytes),
                           [&](const kit::Error&) { failed = true; });
  ReadEveryWay(config, "missing");
  if (failed) return 0;
  auto whole = config.Get("");
  (void)whole;
  // The stored keys, read back through a second look at the same bytes.
  if (auto object = kit::configuration::ParseObject(bytes); object && object->is_object()) {
    for (const auto& item : object->items()) ReadEveryWay(config, item.key());
  }
  (void)config.Set("added", kit::json::Value::array({1, "two", 3.5}));
  ReadEveryWay(config, "added");
  return 0;
}
