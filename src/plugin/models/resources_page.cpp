// Inventory listings can run to thousands of resources, so their pages are
// read with RapidJSON straight into the records instead of through a generic
// value first. The fast reader takes only the plain shape: a parse error, a
// member of an unexpected kind, a repeated member, a number that is not a
// 64-bit integer, or text the general parser could judge differently (an
// escaped low surrogate, a NUL byte) sends the page to the general decoder, so
// results and error texts are always those of DecodeJSON. Resources are
// written as JSON text directly, in the layout of their encoded value.
#include <rapidjson/document.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstdint>
#include <cstring>
#include <optional>

#include "plugin/models/codec.hpp"
#include "plugin/models/resources_page.hpp"

namespace qst::models {
namespace {

using Json = rapidjson::Document::ValueType;

// Builds the document while keeping the nesting limit of ParseJSON.
class DepthLimitedBuilder {
 public:
  explicit DepthLimitedBuilder(rapidjson::Document& document) : document_(document) {}

  bool Null() { return document_.Null(); }
  bool Bool(bool b) { return document_.Bool(b); }
  bool Int(int n) { return document_.Int(n); }
  bool Uint(unsigned n) { return document_.Uint(n); }
  bool Int64(std::int64_t n) { return document_.Int64(n); }
  bool Uint64(std::uint64_t n) { return document_.Uint64(n); }
  bool Double(double n) { return document_.Double(n); }
  bool RawNumber(const char* text, rapidjson::SizeType length, bool copy) {
    return document_.RawNumber(text, length, copy);
  }
  bool String(const char* text, rapidjson::SizeType length, bool copy) {
    return document_.String(text, length, copy);
  }
  bool Key(const char* text, rapidjson::SizeType length, bool copy) {
    return document_.Key(text, length, copy);
  }
  bool StartObject() { return enter() && document_.StartObject(); }
  bool EndObject(rapidjson::SizeType members) {
    --depth_;
    return document_.EndObject(members);
  }
  bool StartArray() { return enter() && document_.StartArray(); }
  bool EndArray(rapidjson::SizeType elements) {
    --depth_;
    return document_.EndArray(elements);
  }

 private:
  bool enter() { return depth_++ < kMaxJSONDepth; }

  rapidjson::Document& document_;
  int depth_ = 0;
};

// Whether text[i] starts an escaped surrogate: "\\u" then D and one of `second`.
bool surrogateEscapeAt(std::string_view text, std::size_t i, const char* second) {
  return i + 3 < text.size() && text[i] == '\\' && text[i + 1] == 'u' &&
         (text[i + 2] == 'd' || text[i + 2] == 'D') && std::strchr(second, text[i + 3]) != nullptr;
}

// Text whose reading the two parsers might not agree on: a NUL byte (the
// fast reader would take it for the end) or an escaped low surrogate that does
// not directly follow an escaped high one (the fast reader would accept it
// alone). A backslash escaping a backslash can look like an escape here; such
// a page only takes the slower way.
bool needsGeneralParser(std::string_view text) {
  if (std::memchr(text.data(), '\0', text.size()) != nullptr) return true;
  for (std::size_t i = text.find("\\u"); i != std::string_view::npos; i = text.find("\\u", i + 2)) {
    if (surrogateEscapeAt(text, i, "cdefCDEF") &&
        (i < 6 || !surrogateEscapeAt(text, i - 6, "89abAB"))) {
      return true;
    }
  }
  return false;
}

// Whether every byte is ASCII, so that there is no UTF-8 to validate (the
// usual case, which spares the parser's slow byte-by-byte validation).
bool allASCII(std::string_view text) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if ((word & kHighBits) != 0) return false;
  }
  for (; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0x80) != 0) return false;
  }
  return true;
}

// Each reader returns false for anything it leaves to the general decoder.

bool readText(const Json& v, std::string& out) {
  if (v.IsString()) {
    out.assign(v.GetString(), v.GetStringLength());
    return true;
  }
  return v.IsNull();
}

bool readInteger(const Json& v, std::int64_t& out) {
  if (v.IsInt64()) {
    out = v.GetInt64();
    return true;
  }
  return v.IsNull();
}

// `member` returns the bit of the member it filled (0 for a member it does not
// know, which is skipped) or nullopt when it cannot read the value.
template <class Member>
bool readObject(const Json& v, Member&& member) {
  if (v.IsNull()) return true;
  if (!v.IsObject()) return false;
  std::uint32_t seen = 0;
  for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
    std::optional<std::uint32_t> bit =
        member(std::string_view(m->name.GetString(), m->name.GetStringLength()), m->value);
    if (!bit || (seen & *bit) != 0) return false;
    seen |= *bit;
  }
  return true;
}

template <class T, class Element>
bool readList(const Json& v, List<T>& out, Element&& element) {
  out.clear();
  if (v.IsNull()) {
    out.setPresent(false);
    return true;
  }
  if (!v.IsArray()) return false;
  out.setPresent(true);
  out.reserve(v.Size());
  for (const auto& item : v.GetArray()) {
    if (!element(item, out.emplace_back())) return false;
  }
  return true;
}

// Shorthand for the member callbacks: the bit of member `index` when `ok`.
std::optional<std::uint32_t> filled(bool ok, int index) {
  if (!ok) return std::nullopt;
  return std::uint32_t{1} << index;
}

bool readLastOperation(const Json& v, LastOperation& out) {
  return readObject(v, [&](std::string_view key, const Json& m) -> std::optional<std::uint32_t> {
    if (key == "type") return filled(readText(m, out.Type), 0);
    if (key == "state") return filled(readText(m, out.State), 1);
    if (key == "description") return filled(readText(m, out.Description), 2);
    if (key == "updated_at") return filled(readText(m, out.UpdatedAt), 3);
    return 0;
  });
}

bool readPlanHistory(const Json& v, PlanHistory& out) {
  return readObject(v, [&](std::string_view key, const Json& m) -> std::optional<std::uint32_t> {
    if (key == "resource_plan_id") return filled(readText(m, out.ResourcePlanID), 0);
    if (key == "start_date") return filled(readText(m, out.StartData), 1);
    return 0;
  });
}

struct TextMember {
  std::string_view key;
  std::string Resource::*member;
};

constexpr TextMember kResourceTexts[] = {
    {"account_id", &Resource::AccountID},
    {"created_at", &Resource::CreatedAt},
    {"crn", &Resource::CRN},
    {"dashboard_url", &Resource::DashboardURL},
    {"deleted_at", &Resource::DeletedAt},
    {"guid", &Resource::GUID},
    {"id", &Resource::ID},
    {"name", &Resource::Name},
    {"region_id", &Resource::RegionID},
    {"resource_aliases_url", &Resource::ResourceAliasesURL},
    {"resource_bindings_url", &Resource::ResourceBindingsURL},
    {"resource_group_id", &Resource::ResourceGroupID},
    {"resource_id", &Resource::ResourceID},
    {"resource_keys_url", &Resource::ResourceKeysURL},
    {"resource_plan_id", &Resource::ResourcePlanID},
    {"state", &Resource::State},
    {"type", &Resource::Type},
    {"updated_at", &Resource::UpdatedAt},
};
constexpr int kResourceTextCount = sizeof(kResourceTexts) / sizeof(kResourceTexts[0]);

bool readResource(const Json& v, Resource& out) {
  return readObject(v, [&](std::string_view key, const Json& m) -> std::optional<std::uint32_t> {
    for (int i = 0; i < kResourceTextCount; ++i) {
      if (key == kResourceTexts[i].key)
        return filled(readText(m, out.*kResourceTexts[i].member), i);
    }
    if (key == "create_time") return filled(readInteger(m, out.CreateTime), kResourceTextCount);
    if (key == "last_operation") {
      return filled(readLastOperation(m, out.LastOperation), kResourceTextCount + 1);
    }
    if (key == "plan_history") {
      return filled(readList(m, out.PlanHistory, readPlanHistory), kResourceTextCount + 2);
    }
    return 0;
  });
}

}  // namespace

std::optional<ResourcesResponse> ReadResourcesPageFast(std::string_view text) {
  if (needsGeneralParser(text)) return std::nullopt;
  rapidjson::Document document;
  rapidjson::MemoryStream stream(text.data(), text.size());
  rapidjson::Reader reader;
  const bool ascii = allASCII(text);
  bool parsed = false;
  auto parse = [&](rapidjson::Document& target) {
    DepthLimitedBuilder builder(target);
    constexpr unsigned kFlags = rapidjson::kParseIterativeFlag;
    parsed =
        !(ascii ? reader.Parse<kFlags>(stream, builder)
                : reader.Parse<kFlags | rapidjson::kParseValidateEncodingFlag>(stream, builder))
             .IsError();
    return parsed;
  };
  document.Populate(parse);
  if (!parsed || !document.IsObject()) return std::nullopt;

  ResourcesResponse page;
  bool ok = readObject(document,
                       [&](std::string_view key, const Json& m) -> std::optional<std::uint32_t> {
                         if (key == "rows_count") return filled(readInteger(m, page.RowsCount), 0);
                         if (key == "next_url") return filled(readText(m, page.NextURL), 1);
                         if (key == "resources")
                           return filled(readList(m, page.Resources, readResource), 2);
                         return 0;
                       });
  if (!ok) return std::nullopt;
  return page;
}

template <>
kit::Result<ResourcesResponse> DecodeJSON<ResourcesResponse>(std::string_view text) {
  if (auto page = ReadResourcesPageFast(text)) return std::move(*page);
  auto json = ParseJSON(text);
  if (!json) return kit::Fail(json.error());
  return Decode<ResourcesResponse>(*json);
}

void AppendResourceJSON(std::string& out, const Resource& resource, int indent, int depth) {
  kit::json::TextWriter w(out, indent, depth);
  auto text = [&w](std::string_view key, const std::string& value) { w.Key(key).String(value); };
  w.BeginObject();
  text("account_id", resource.AccountID);
  w.Key("create_time").Integer(resource.CreateTime);
  text("created_at", resource.CreatedAt);
  text("crn", resource.CRN);
  text("dashboard_url", resource.DashboardURL);
  text("deleted_at", resource.DeletedAt);
  text("guid", resource.GUID);
  text("id", resource.ID);
  w.Key("last_operation").BeginObject();
  text("type", resource.LastOperation.Type);
  text("state", resource.LastOperation.State);
  text("description", resource.LastOperation.Description);
  text("updated_at", resource.LastOperation.UpdatedAt);
  w.EndObject();
  text("name", resource.Name);
  w.Key("plan_history");
  if (resource.PlanHistory.present()) {
    w.BeginArray();
    for (const auto& plan : resource.PlanHistory) {
      w.BeginObject();
      text("resource_plan_id", plan.ResourcePlanID);
      text("start_date", plan.StartData);
      w.EndObject();
    }
    w.EndArray();
  } else {
    w.Null();
  }
  text("region_id", resource.RegionID);
  text("resource_aliases_url", resource.ResourceAliasesURL);
  text("resource_bindings_url", resource.ResourceBindingsURL);
  text("resource_group_id", resource.ResourceGroupID);
  text("resource_id", resource.ResourceID);
  text("resource_keys_url", resource.ResourceKeysURL);
  text("resource_plan_id", resource.ResourcePlanID);
  text("state", resource.State);
  text("type", resource.Type);
  text("updated_at", resource.UpdatedAt);
  w.EndObject();
}

}  // namespace qst::models
