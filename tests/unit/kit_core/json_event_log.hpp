// A JSON event handler that writes down every event, for comparing readers.
#pragma once

#include <rapidjson/reader.h>

#include <cstdint>
#include <string>

namespace testing_json {

// Every event as one line; `stopAt` makes the handler refuse its n-th event
// (counting from 0).
struct EventLog {
  std::string lines;
  int events = 0;
  int stopAt = -1;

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

}  // namespace testing_json
