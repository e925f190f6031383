/*
 * Tests PluginConfig, a per-plugin JSON key-value store. The tests cover typed getters that
 * convert between stored JSON types or report a mismatch in fixed wording, creation of a missing
 * file, sorted pretty-printed saves with owner-only modes, reporting of an undecodable file, and
 * the behaviour when a save fails. The fixture opens a config at a path under a TempDir and
 * collects load errors through the callback given to the constructor. Each open() builds a new
 * instance, so a later open shows what an earlier one saved. The FullDisk persistor stands in for
 * the file so that every save fails.
 */
#include "kit/context/plugin_config.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "kit/core/fake_environment.hpp"
#include "unit/kit_configuration/temp_dir.hpp"

namespace kit {
namespace {

using testing_files::readFile;
using testing_files::TempDir;
using testing_files::writeFile;

// Renders a getter's answer: the value, or "error: " and the message.
template <class T>
std::string show(const PluginConfigResult<T>& result) {
  // show turns any getter result into one comparable string, so the case table can hold getters
  // with different result types.
  if (!result) return "error: " + result.error().Message();
  std::ostringstream out;
  if constexpr (std::is_same_v<T, bool>) {
    out << (*result ? "true" : "false");
  } else if constexpr (std::is_same_v<T, std::string>) {
    // Strings are quoted so an empty result still shows as "" and stays distinct from an error.
    out << '"' << *result << '"';
  } else if constexpr (std::is_arithmetic_v<T>) {
    out << *result;
  } else {
    out << '[';
    for (const auto& element : *result) {
      if constexpr (std::is_same_v<std::decay_t<decltype(element)>, std::string>) {
        out << element << ';';
      } else if constexpr (std::is_arithmetic_v<std::decay_t<decltype(element)>>) {
        out << element << ';';
      } else {
        // A map value is written back as JSON, so a string keeps its quotes (b="x") and a number
        // does not (a=1).
        out << element.first << '=' << json::Write(json::Value(element.second)) << ';';
      }
    }
    out << ']';
  }
  return out.str();
}

class PluginConfigTest : public ::testing::Test {
 protected:
  // Each call constructs a new PluginConfig on the same path, which is how the tests check what an
  // earlier instance saved.
  PluginConfig open() {
    return PluginConfig(path, env,
                        [this](const Error& error) { loadErrors.push_back(error.message); });
  }

  TempDir dir;
  FakeEnvironment env;
  std::string path = dir / "plugins/quillstone/config.json";
  std::vector<std::string> loadErrors;
};

TEST_F(PluginConfigTest, GettersConvertOrReportTheStoredType) {
  // The keys cover every JSON type plus the string forms the getters are expected to convert: hex,
  // octal and signed decimal integers, single-letter and capitalised booleans, and an exponent
  // float.
  writeFile(path, R"({"n3": 3.0, "n": 3.7, "neg": -3.7, "int": 42, "hex": "0x10", "oct": "010",
    "dec": "-12", "bad": "12a", "yes": "yes", "T": "T", "False": "False", "b": true,
    "fs": "1.5e3", "big": 1e21, "tiny": 0.000001, "nul": null,
    "list": [1, "2", 3.5], "slist": ["a", 1, true], "nested": [[1]],
    "obj": {"b": "x", "a": 1}, "objbad": {"a": [1]}})");
  auto config = open();
  using Get = std::function<std::string(const PluginConfig&)>;
  // Each case pairs a getter call with show's rendering. GetString is expected to write numbers
  // without an exponent or trailing zeros (3.0 as "3", 1e21 in full) and to stringify booleans,
  // and both missing and null give "". GetInt reads base prefixes ("0x10" is 16, "010" is 8) and
  // truncates floats toward zero (3.7 gives 3, -3.7 gives -3). GetBool takes "T" and "False" but
  // not "yes". Mismatch messages name the type that was found, in forms such as "float64" or
  // "[]interface {}".
  const std::pair<Get, std::string> cases[] = {
      {[](auto& c) { return show(c.GetString("n3")); }, R"("3")"},
      {[](auto& c) { return show(c.GetString("n")); }, R"("3.7")"},
      {[](auto& c) { return show(c.GetString("big")); }, R"("1000000000000000000000")"},
      {[](auto& c) { return show(c.GetString("tiny")); }, R"("0.000001")"},
      {[](auto& c) { return show(c.GetString("int")); }, R"("42")"},
      {[](auto& c) { return show(c.GetString("b")); }, R"("true")"},
      {[](auto& c) { return show(c.GetString("missing")); }, R"("")"},
      {[](auto& c) { return show(c.GetString("nul")); }, R"("")"},
      {[](auto& c) { return show(c.GetStringWithDefault("missing", "d")); }, R"("d")"},
      {[](auto& c) { return show(c.GetString("obj")); },
       "error: plugin config: invalid type of value for key 'obj', expected type string, but got "
       "map[string]interface {}"},
      {[](auto& c) { return show(c.GetInt("hex")); }, "16"},
      {[](auto& c) { return show(c.GetInt("oct")); }, "8"},
      {[](auto& c) { return show(c.GetInt("dec")); }, "-12"},
      {[](auto& c) { return show(c.GetInt("n")); }, "3"},
      {[](auto& c) { return show(c.GetInt("neg")); }, "-3"},
      {[](auto& c) { return show(c.GetIntWithDefault("missing", 7)); }, "7"},
      {[](auto& c) { return show(c.GetInt("bad")); },
       "error: plugin config: invalid type of value for key 'bad', expected type int, but got "
       "string"},
      {[](auto& c) { return show(c.GetInt("list")); },
       "error: plugin config: invalid type of value for key 'list', expected type int, but got "
       "[]interface {}"},
      {[](auto& c) { return show(c.GetBool("T")); }, "true"},
      {[](auto& c) { return show(c.GetBool("False")); }, "false"},
      {[](auto& c) { return show(c.GetBool("b")); }, "true"},
      {[](auto& c) { return show(c.GetBoolWithDefault("missing", true)); }, "true"},
      {[](auto& c) { return show(c.GetBool("yes")); },
       "error: plugin config: invalid type of value for key 'yes', expected type bool, but got "
       "string"},
      {[](auto& c) { return show(c.GetBool("n")); },
       "error: plugin config: invalid type of value for key 'n', expected type bool, but got "
       "float64"},
      {[](auto& c) { return show(c.GetFloat("fs")); }, "1500"},
      {[](auto& c) { return show(c.GetFloat("int")); }, "42"},
      {[](auto& c) { return show(c.GetFloat("b")); },
       "error: plugin config: invalid type of value for key 'b', expected type float, but got "
       "bool"},
      {[](auto& c) { return show(c.GetIntSlice("list")); }, "[1;2;3;]"},
      {[](auto& c) { return show(c.GetFloatSlice("list")); }, "[1;2;3.5;]"},
      {[](auto& c) { return show(c.GetStringSlice("slist")); }, "[a;1;true;]"},
      {[](auto& c) { return show(c.GetStringSlice("nested")); },
       "error: plugin config: invalid type of value for key 'nested', expected type []string, "
       "but got []interface {}"},
      {[](auto& c) { return show(c.GetIntSlice("slist")); },
       "error: plugin config: invalid type of value for key 'slist', expected type []int, but "
       "got []interface {}"},
      {[](auto& c) { return show(c.GetStringMapString("obj")); }, R"([a="1";b="x";])"},
      {[](auto& c) { return show(c.GetStringMapString("objbad")); },
       "error: plugin config: invalid type of value for key 'objbad', expected type "
       "map[string]string, but got map[string]interface {}"},
      {[](auto& c) { return show(c.GetStringMap("obj")); }, R"([a=1;b="x";])"},
      {[](auto& c) { return show(c.GetStringMap("b")); },
       "error: plugin config: invalid type of value for key 'b', expected type "
       "map[string]interface{}, but got bool"},
  };
  for (const auto& [get, expected] : cases) EXPECT_EQ(get(config), expected);
  // A key holding null does not count as existing, and Get on it gives an empty result, so
  // GetWithDefault falls back to the default.
  EXPECT_TRUE(config.Exists("b"));
  EXPECT_FALSE(config.Exists("nul"));
  EXPECT_FALSE(config.Get("nul"));
  EXPECT_EQ(config.GetWithDefault("nul", "d"), "d");
  // GetSlice hands back nested arrays as raw JSON values, whereas GetStringSlice refuses them.
  EXPECT_EQ(json::Write(*config.GetSlice("nested")->begin()), "[1]");
  EXPECT_TRUE(loadErrors.empty());
}

// Opening with no file writes "{}" at once and creates the plugin directory with mode 0700.
TEST_F(PluginConfigTest, MissingFileIsCreatedEmptyAndSavesAreSorted) {
  auto config = open();
  EXPECT_FALSE(config.Exists("x"));
  EXPECT_EQ(readFile(path), "{}");
  EXPECT_EQ(testing_files::modeOf(dir / "plugins/quillstone"), 0700u);

  // Each Set saves the whole document. Keys come out sorted at every level with two-space
  // indentation, and 2.50 is written as 2.5 because the value is held as a number, not as its
  // text.
  ASSERT_TRUE(config.Set("b", 1));
  ASSERT_TRUE(config.Set("a", json::Value::parse(R"({"z": 1, "y": [2.50]})")));
  EXPECT_EQ(readFile(path), R"({
  "a": {
    "y": [
      2.5
    ],
    "z": 1
  },
  "b": 1
})");
  // The saved file is readable and writable by its owner only.
  EXPECT_EQ(testing_files::modeOf(path), 0600u);
  ASSERT_TRUE(config.Erase("a"));
  EXPECT_EQ(readFile(path), "{\n  \"b\": 1\n}");
  // A new instance reads back what Erase left, confirming that Erase saves just as Set does.
  EXPECT_EQ(open().GetInt("b").value(), 1);
}

// A file that fails to parse is reported once through the callback, with a message that starts
// with the path and "parse error". The config then starts empty, and the file keeps its broken
// content rather than being overwritten with "{}".
TEST_F(PluginConfigTest, UndecodableFileIsReportedAndKept) {
  writeFile(path, "{\"a\": tru");
  auto config = open();
  EXPECT_FALSE(config.Exists("a"));
  ASSERT_EQ(loadErrors.size(), 1u);
  EXPECT_EQ(loadErrors[0].rfind(path + ": parse error", 0), 0u) << loadErrors[0];
  EXPECT_EQ(readFile(path), "{\"a\": tru");
}

// A persistor whose saves fail.
class FullDisk : public configuration::Persistor {
 public:
  // Exists reports true so the config loads through Load instead of creating a file. Load supplies
  // {"k": 1}, and Save always fails.
  bool Exists() const override { return true; }
  Status Load(configuration::DataInterface& data) override { return data.Unmarshal("{\"k\": 1}"); }
  Status Save(configuration::DataInterface&) override {
    return Fail("write config.json: no space left on device");
  }
  Status Update(const Change&) override { return Fail("not used"); }
};

TEST(PluginConfig, FailedSaveIsReportedAndTheChangeStaysInMemory) {
  PluginConfig config(std::make_unique<FullDisk>(), nullptr);
  // The new value is in memory even though saving failed. The failure comes back prefixed with
  // "Unable to save plugin config: ", while GetString still sees "v".
  auto saved = config.Set("k", "v");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message,
            "Unable to save plugin config: write config.json: no space left on device");
  EXPECT_EQ(config.GetString("k").value(), "v");
}

}  // namespace
}  // namespace kit
