// Resources written as JSON text directly, in the layout of their encoded
// value, by walking the same field lists the encoder walks. Every member of a
// resource is keyed and always written, so the field policies play no part.
#include "kit/core/json_writer.hpp"
#include "plugin/models/record_fields.hpp"
#include "plugin/models/resources_page.hpp"

namespace qst::models {
namespace {

using kit::json::TextWriter;

void append(TextWriter& w, const std::string& text) {
  w.String(text);
}

void append(TextWriter& w, std::int64_t number) {
  w.Integer(number);
}

template <class T>
void append(TextWriter& w, const List<T>& list);

template <Record T>
void append(TextWriter& w, const T& record) {
  w.BeginObject();
  ForEachField(
      record,
      [&w](std::string_view key, const auto& member, auto) {
        w.Key(key);
        append(w, member);
      },
      [](const auto&) {});
  w.EndObject();
}

template <class T>
void append(TextWriter& w, const List<T>& list) {
  if (!list.present()) {
    w.Null();
    return;
  }
  w.BeginArray();
  for (const auto& element : list) append(w, element);
  w.EndArray();
}

}  // namespace

void AppendResourceJSON(std::string& out, const Resource& resource, int indent, int depth) {
  TextWriter w(out, indent, depth);
  append(w, resource);
}

}  // namespace qst::models
