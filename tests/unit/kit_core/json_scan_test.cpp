/*
 * Checks ScanPlainJSON, a scanner for a restricted plain form of JSON, against RapidJSON. Both
 * drive the same EventLog handler, and whenever the scanner accepts a text its event lines must
 * equal RapidJSON's with numbers kept as text. A text the scanner declines is either invalid JSON
 * or valid JSON outside the plain form. A second test checks that a handler's refusal ends the
 * scan at that very event.
 */
#include "kit/core/json_scan.hpp"

#include <gtest/gtest.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <string>

namespace kit::json {
namespace {

// Every event as one line, for comparing readers; `stopAt` makes the handler
// refuse its n-th event.
struct EventLog {
  std::string lines;
  int events = 0;
  int stopAt = -1;

  // Returns false only on the event whose index equals stopAt, counting from 0, so the default -1
  // never refuses.
  bool add(const std::string& line) {
    lines += line + "\n";
    return events++ != stopAt;
  }
  bool Null() { return add("null"); }
  bool Bool(bool b) { return add(b ? "true" : "false"); }
  bool Int(int) { return add("int"); }
  bool Uint(unsigned) { return add("uint"); }
  bool Int64(std::int64_t) { return add("int64"); }
  bool Uint64(std::uint64_t) { return add("uint64"); }
  bool Double(double) { return add("double"); }
  // With numbers parsed as strings, RapidJSON reports them here instead of through the typed
  // number events, so equal logs also mean equal number text.
  bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
    return add("number " + std::string(text, length));
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    return add("string " + std::string(text, length));
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    return add("key " + std::string(text, length));
  }
  bool StartObject() { return add("{"); }
  bool EndObject(rapidjson::SizeType count) { return add("} " + std::to_string(count)); }
  bool StartArray() { return add("["); }
  bool EndArray(rapidjson::SizeType count) { return add("] " + std::to_string(count)); }
};

// RapidJSON's events for the text (numbers as text), or nothing on an error.
std::optional<std::string> rapidJSONEvents(const std::string& text, int stopAt = -1) {
  EventLog log;
  log.stopAt = stopAt;
  rapidjson::Reader reader;
  rapidjson::MemoryStream stream(text.data(), text.size());
  // kParseNumbersAsStringsFlag makes RapidJSON report each number as its text, which the
  // comparison with the scanner's log needs.
  if (reader.Parse<rapidjson::kParseNumbersAsStringsFlag>(stream, log).IsError()) {
    return std::nullopt;
  }
  return log.lines;
}

std::optional<std::string> scannedEvents(const std::string& text, int stopAt = -1) {
  EventLog log;
  log.stopAt = stopAt;
  // A false result means either that the text was declined or that the handler stopped the scan.
  if (!ScanPlainJSON(text, log)) return std::nullopt;
  return log.lines;
}

// Whatever the scanner takes, RapidJSON takes with the same events; what it
// leaves is either invalid or outside the plain shape.
TEST(ScanPlainJSON, TakesThePlainShapeWithRapidJSONsEventsAndLeavesTheRest) {
  // The accepted cases allow whitespace, nesting, and strings of any length including DEL. The
  // declined valid cases are escape sequences, bytes above 0x7f, exponents, and numbers longer
  // than kLongestPlainNumber characters. The invalid cases include trailing commas, leading zeros,
  // bare or truncated numbers, a raw newline or NUL inside a string, unbalanced brackets and
  // trailing content.
  const struct {
    std::string text;
    bool taken;
  } cases[] = {
      {R"({"rows_count": 2, "next_url": null, "resources": [{"name": "a", "n": -0.5}, {}]})", true},
      {" \t\r\n[true, false, null, 0, -12, 3.25, \"\", [], {}, [[1]]] \n", true},
      {"\"a string of more than sixteen bytes, and DEL: \x7f\"", true},
      {"{\"a\":{\"b\":{\"c\":[1,2,{\"d\":\"e\"}]}},\"f\":\"x\"}", true},
      {std::string(kLongestPlainNumber, '7'), true},
      // Outside the plain shape, though valid: another reader decides.
      {R"(["a\"b"])", false},
      {R"(["\u00e9"])", false},
      {"[\"caf\xc3\xa9\"]", false},
      {"[1e5]", false},
      {"[2.5E-3]", false},
      {std::string(kLongestPlainNumber + 1, '7'), false},
      // Invalid JSON.
      {"", false},
      {"   ", false},
      {"[1,]", false},
      {"{\"a\":1,}", false},
      {"{\"a\" 1}", false},
      {"{1: 2}", false},
      {"[01]", false},
      {"[1.]", false},
      {"[-]", false},
      {"[.5]", false},
      {"[tru]", false},
      {"[nul", false},
      {"{} {}", false},
      {"[1] x", false},
      {"[\"a\nb\"]", false},
      {"[\"unterminated", false},
      {"[[1]", false},
      {"[1]]", false},
      {"{\"a\":[}]", false},
      {std::string("[\"a\0b\"]", 7), false},
  };
  for (const auto& c : cases) {
    const auto scanned = scannedEvents(c.text);
    EXPECT_EQ(scanned.has_value(), c.taken) << c.text;
    if (scanned) {
      // The two readers are compared only on acceptance, because a text the scanner declines may
      // still be valid for RapidJSON.
      EXPECT_EQ(scanned, rapidJSONEvents(c.text)) << c.text;
    }
  }
}

TEST(ScanPlainJSON, AHandlerThatRefusesStopsTheScanAtThatEvent) {
  const std::string text = R"({"a": [1, "b", null], "c": {}})";
  const auto all = scannedEvents(text);
  ASSERT_TRUE(all);
  // Each event adds one line, so counting newlines gives the number of events.
  const int events = static_cast<int>(std::count(all->begin(), all->end(), '\n'));
  for (int stop = 0; stop < events; ++stop) {
    EventLog log;
    log.stopAt = stop;
    // Refusing at index stop must fail the scan with exactly stop + 1 events delivered, so no
    // event is sent after the refusal.
    EXPECT_FALSE(ScanPlainJSON(text, log)) << stop;
    EXPECT_EQ(log.events, stop + 1) << stop;
  }
}

}  // namespace
}  // namespace kit::json
