// Resources written as JSON text directly, in the layout of their encoded
// value, by walking the same field lists the encoder walks. Every member of a
// resource is keyed and always written, so the field policies play no part.
// The views of a listing are written from the text such a walk gives once.
#include <charconv>
#include <cstdlib>
#include <vector>

#include "kit/core/json_writer.hpp"
#include "plugin/models/record_fields.hpp"
#include "plugin/models/resource_view_members.hpp"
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

// ---- Resource views, written from fixed text

namespace qst::models {
namespace {

namespace vm = view_members;

// Where a value goes between two runs of fixed text (a string's escaped
// characters, without its quotes).
enum class Hole { Text, Integer, LastOperationText, PlanHistory, PlanHistoryText, End };

struct Piece {
  std::string before;  // the fixed text before the hole
  Hole hole;
  int index;  // the member, in the view_members table of its kind
};

// The text of a resource as an element of the --json listing (indent 1, depth
// 1), cut at its values: everything else is the same for every resource.
struct ListedLayout {
  std::vector<Piece> resource;
  // A present plan history: open, the first entry, each further one, close.
  std::string plansOpen;
  std::vector<Piece> firstPlan;
  std::vector<Piece> nextPlan;
  std::string plansClose;
  std::string noPlans;    // an empty list
  std::string nullPlans;  // an absent one
};

template <class View, class Member, std::size_t N>
int indexOf(std::string_view key, const vm::Keyed<View, Member> (&members)[N]) {
  const int i = vm::IndexOf(key, members);
  // A member the views lack: the layout would be wrong for every resource.
  if (i < 0) std::abort();
  return i;
}

// Writes an empty resource through the writer, noting where each value was
// written: the text around the values is the layout.
class LayoutRecorder {
 public:
  ListedLayout Record() {
    pieces_ = &layout_.resource;
    const Resource empty;
    writer_.BeginObject();
    ForEachField(
        empty,
        [this](std::string_view key, const auto& member, auto) {
          writer_.Key(key);
          value(key, member);
        },
        [](const auto&) {});
    writer_.EndObject();
    hole(Hole::End, 0);
    std::string text;
    kit::json::TextWriter(text, 1, 2).BeginArray().EndArray();
    layout_.noPlans = text;
    text.clear();
    kit::json::TextWriter(text, 1, 2).Null();
    layout_.nullPlans = text;
    return std::move(layout_);
  }

 private:
  // Cuts the text since the last value as the fixed text before a hole.
  void hole(Hole kind, int index) { pieces_->push_back({text_.substr(mark_), kind, index}); }
  // The text after a value written into a hole starts the next fixed text.
  void skipValue() { mark_ = text_.size(); }

  // A string's hole lies between its quotes (an empty one is just the two),
  // which are fixed text.
  void textHole(Hole kind, int index) {
    const std::size_t inside = text_.size() + 1;
    writer_.String("");
    pieces_->push_back({text_.substr(mark_, inside - mark_), kind, index});
    mark_ = inside;
  }

  void value(std::string_view key, const std::string&) {
    textHole(Hole::Text, indexOf(key, vm::kResourceTexts));
  }
  void value(std::string_view key, std::int64_t) {
    hole(Hole::Integer, indexOf(key, vm::kResourceIntegers));
    writer_.Integer(0);
    skipValue();
  }
  void value(std::string_view, const LastOperation& operation) {
    texts(operation, vm::kLastOperationTexts, Hole::LastOperationText);
  }
  void value(std::string_view, const List<PlanHistory>&) {
    hole(Hole::PlanHistory, 0);
    // Two entries: the text before the first differs from the text between.
    std::size_t at = text_.size();
    writer_.BeginArray();
    layout_.plansOpen = text_.substr(at);
    const PlanHistory plan;
    for (auto* entry : {&layout_.firstPlan, &layout_.nextPlan}) {
      pieces_ = entry;
      skipValue();
      texts(plan, vm::kPlanHistoryTexts, Hole::PlanHistoryText);
      hole(Hole::End, 0);
    }
    at = text_.size();
    writer_.EndArray();
    layout_.plansClose = text_.substr(at);
    pieces_ = &layout_.resource;
    skipValue();
  }

  // A record of text members, each a hole.
  template <class R, class View, std::size_t N>
  void texts(const R& record, const vm::Keyed<View, std::string_view> (&members)[N], Hole kind) {
    writer_.BeginObject();
    ForEachField(
        record,
        [&](std::string_view key, const std::string&, auto) {
          writer_.Key(key);
          textHole(kind, indexOf(key, members));
        },
        [](const auto&) {});
    writer_.EndObject();
  }

  std::string text_;
  kit::json::TextWriter writer_{text_, 1, 1};
  std::size_t mark_ = 0;
  ListedLayout layout_;
  std::vector<Piece>* pieces_ = nullptr;
};

void appendInteger(std::string& out, std::int64_t number) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end);
}

void appendPlan(std::string& out, const std::vector<Piece>& pieces, const PlanHistoryView& plan) {
  for (const Piece& piece : pieces) {
    out += piece.before;
    if (piece.hole == Hole::PlanHistoryText) {
      kit::json::AppendEscaped(out, plan.*vm::kPlanHistoryTexts[piece.index].member);
    }
  }
}

void appendPlans(std::string& out, const ListedLayout& layout, const ResourceView& resource) {
  if (!resource.PlanHistoryPresent && resource.PlanHistory.empty()) {
    out += layout.nullPlans;
    return;
  }
  if (resource.PlanHistory.empty()) {
    out += layout.noPlans;
    return;
  }
  out += layout.plansOpen;
  bool first = true;
  for (const auto& plan : resource.PlanHistory) {
    appendPlan(out, first ? layout.firstPlan : layout.nextPlan, plan);
    first = false;
  }
  out += layout.plansClose;
}

}  // namespace

void AppendListedResourceJSON(std::string& out, const ResourceView& resource) {
  static const ListedLayout layout = LayoutRecorder().Record();
  for (const Piece& piece : layout.resource) {
    out += piece.before;
    switch (piece.hole) {
      case Hole::Text:
        kit::json::AppendEscaped(out, resource.*vm::kResourceTexts[piece.index].member);
        break;
      case Hole::Integer:
        appendInteger(out, resource.*vm::kResourceIntegers[piece.index].member);
        break;
      case Hole::LastOperationText:
        kit::json::AppendEscaped(
            out, resource.LastOperation.*vm::kLastOperationTexts[piece.index].member);
        break;
      case Hole::PlanHistory:
        appendPlans(out, layout, resource);
        break;
      case Hole::PlanHistoryText:
      case Hole::End:
        break;
    }
  }
}

}  // namespace qst::models
