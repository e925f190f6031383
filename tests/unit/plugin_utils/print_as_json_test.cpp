#include "plugin/utils/print_as_json.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace qst {
namespace {

std::string printed(const kit::json::Value& value) {
  // The UI gets an empty input stream; only what it writes to out is compared.
  std::istringstream in;
  std::ostringstream out;
  auto ui = kit::terminal::NewUI(in, out);
  PrintAsJSON(*ui, value);
  return out.str();
}

TEST(PrintAsJSON, IndentsOneSpacePerLevelInDeclaredOrder) {
  kit::json::Value task;
  task["id"] = "crn:v1:<x>&y";
  task["progress_percent"] = 100;
  task["tags"] = kit::json::Value::array({"a", kit::json::Value::object()});
  task["empty"] = kit::json::Value::array();
  task["resource"] = nullptr;
  EXPECT_EQ(printed(task),
            "{\n"
            " \"id\": \"crn:v1:\\u003cx\\u003e\\u0026y\",\n"
            " \"progress_percent\": 100,\n"
            " \"tags\": [\n"
            "  \"a\",\n"
            "  {}\n"
            " ],\n"
            " \"empty\": [],\n"
            " \"resource\": null\n"
            "}\n");
}

TEST(PrintAsJSON, EmptyAndAbsentLists) {
  EXPECT_EQ(printed(kit::json::Value::array()), "[]\n");
  // An empty array and a null value each print on one line.
  EXPECT_EQ(printed(nullptr), "null\n");
}

TEST(PrintAsJSONArray, WritesWhatPrintAsJSONWritesForTheWholeArray) {
  kit::json::Value records = kit::json::Value::array();
  records.push_back({{"name", "a<b"}, {"tags", {"x", kit::json::Value::object()}}});
  records.push_back(kit::json::Value::array());
  records.push_back({{"last", {{"state", nullptr}}}});
  // Counts of one and three print the first element alone and then all three; the expected text is
  // PrintAsJSON of the same prefix.
  for (std::size_t count : {1, 3}) {
    kit::json::Value prefix = kit::json::Value::array();
    for (std::size_t i = 0; i < count; ++i) prefix.push_back(records[i]);
    std::istringstream in;
    std::ostringstream out;
    auto ui = kit::terminal::NewUI(in, out);
    PrintAsJSONArray(*ui, count, [&](std::string& text, std::size_t i) {
      // Each element is appended already at indent 1 and depth 1, as it sits inside the array.
      text += kit::json::Write(records[i], 1, 1);
    });
    EXPECT_EQ(out.str(), printed(prefix)) << count;
  }
}

TEST(PrintAsJSONArray, NoElementsIsNull) {
  std::istringstream in;
  std::ostringstream out;
  auto ui = kit::terminal::NewUI(in, out);
  PrintAsJSONArray(*ui, 0, [](std::string& text, std::size_t) { text += "1"; });
  // With zero elements the output is null rather than an empty array, whatever the callback would
  // append.
  EXPECT_EQ(out.str(), "null\n");
}

TEST(HeldJSONArray, WritesNothingUntilPrintThenTheWholeArray) {
  kit::json::Value records = kit::json::Value::array();
  for (int i = 0; i < 200; ++i) records.push_back({{"n", i}, {"tags", {"a<b", i % 3 == 0}}});
  // No limit: everything held in memory; 64: most of it waits in the temporary file.
  for (std::size_t limit : {std::size_t{0} - 1, std::size_t{64}}) {
    std::istringstream in;
    std::ostringstream out;
    auto ui = kit::terminal::NewUI(in, out);
    HeldJSONArray array(limit);
    for (const auto& record : records) array.Next() += kit::json::Write(record, 1, 1);
    // Nothing reaches the UI while elements are being added.
    EXPECT_EQ(out.str(), "") << limit;
    ASSERT_TRUE(array.Print(*ui)) << limit;
    EXPECT_EQ(out.str(), printed(records)) << limit;
  }
}

}  // namespace
}  // namespace qst
