// Inventory listings can run to thousands of resources, so their pages are
// read with RapidJSON's event reader straight into the records, with no
// document in between. The fast reader takes only the plain shape: a parse
// error, a member of an unexpected kind, a repeated member, a number the
// general parser might judge otherwise, or text it could read differently (an
// escaped low surrogate, a NUL byte) sends the page to the general decoder,
// so results and error texts are always those of DecodeJSON.
// Unescaped runs of strings are copied 16 bytes at a time. The aligned loads
// may read past the end of the text within its last 16 bytes, which
// AddressSanitizer would report, so not under it.
#if defined(__SANITIZE_ADDRESS__)
#define QST_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QST_ADDRESS_SANITIZER
#endif
#endif
#if defined(__SSE2__) && !defined(QST_ADDRESS_SANITIZER)
#define RAPIDJSON_SSE2
#endif
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "kit/core/json_scan.hpp"
#include "plugin/models/codec.hpp"
#include "plugin/models/resources_page.hpp"

namespace qst::models {
namespace {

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
  // Four words at a time, one test for all of them.
  for (; i + 32 <= text.size(); i += 32) {
    std::uint64_t words[4];
    std::memcpy(words, text.data() + i, sizeof words);
    if (((words[0] | words[1] | words[2] | words[3]) & kHighBits) != 0) return false;
  }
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

// The text members of a resource, by key. Their position is their bit in the
// resource frame's record of members seen.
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

// The text members by key length, as bits of kResourceTexts: a key is compared
// only with the few of its length.
constexpr std::size_t kLongestKey = 24;
constexpr auto kResourceTextsByLength = [] {
  std::array<std::uint32_t, kLongestKey + 1> byLength{};
  for (int i = 0; i < kResourceTextCount; ++i) byLength[kResourceTexts[i].key.size()] |= 1u << i;
  return byLength;
}();

// The index in kResourceTexts of the member named `key`, -1 for none.
int resourceTextIndex(std::string_view key) {
  if (key.size() > kLongestKey) return -1;
  for (std::uint32_t candidates = kResourceTextsByLength[key.size()]; candidates != 0;
       candidates &= candidates - 1) {
    const int i = std::countr_zero(candidates);
    // Keys of one length mostly differ in their first byte: compared first,
    // it spares most full comparisons.
    const std::string_view candidate = kResourceTexts[i].key;
    if (key[0] == candidate[0] && key == candidate) return i;
  }
  return -1;
}
constexpr int kCreateTimeBit = kResourceTextCount;
constexpr int kLastOperationBit = kResourceTextCount + 1;
constexpr int kPlanHistoryBit = kResourceTextCount + 2;

// The text members the listing table shows.
constexpr std::uint32_t kListedTexts = (1u << 2) | (1u << 7) | (1u << 8) | (1u << 15);
constexpr std::uint32_t kAllTexts = (1u << kResourceTextCount) - 1;

// What the next value in the current container must be, and where it goes.
enum class Slot {
  Skip,           // a member no record defines: any value
  Text,           // a string (kept in text_ unless that is null) or null
  Integer,        // a 64-bit integer (into integer_) or null
  Page,           // the top-level object
  Resources,      // the page's list of resources, or null
  Resource,       // an object or null, appended to the resources
  LastOperation,  // an object or null
  PlanHistory,    // a list or null
  Plan,           // an object or null, appended to the plan history
};

// The containers being read; Skip for one inside a member no record defines.
enum class Frame { Skip, Page, Resources, Resource, LastOperation, PlanHistory, Plan };

// Events of the reader into a page; a handler returning false stops the
// parse, and the page goes to the general decoder.
class PageReader {
 public:
  PageReader(ResourcesResponse& page, std::uint32_t keptTexts)
      : page_(page), keptTexts_(keptTexts) {}

  bool Null() {
    switch (expected()) {
      case Slot::Skip:
      case Slot::Text:
      case Slot::Integer:
      case Slot::LastOperation:
        return true;
      case Slot::Resources:
        page_.Resources.setPresent(false);
        return true;
      case Slot::PlanHistory:
        resource().PlanHistory.setPresent(false);
        return true;
      case Slot::Resource:
        page_.Resources.emplace_back();
        return true;
      case Slot::Plan:
        resource().PlanHistory.emplace_back();
        return true;
      case Slot::Page:
        return false;
    }
    return false;
  }
  bool Bool(bool) { return expected() == Slot::Skip; }
  bool Int(int) { return false; }  // numbers arrive as text (RawNumber)
  bool Uint(unsigned) { return false; }
  bool Int64(std::int64_t) { return false; }
  bool Uint64(std::uint64_t) { return false; }
  bool Double(double) { return false; }

  bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
    std::string_view literal(text, length);
    switch (expected()) {
      case Slot::Skip:
        return plainNumber(literal);
      case Slot::Integer:
        return integer(literal, *integer_);
      default:
        return false;
    }
  }

  bool String(const char* text, rapidjson::SizeType length, bool) {
    switch (expected()) {
      case Slot::Skip:
        return true;
      case Slot::Text:
        if (text_ != nullptr) text_->assign(text, length);
        return true;
      default:
        return false;
    }
  }

  bool StartObject() { return start(Container::Object); }
  bool StartArray() { return start(Container::Array); }

  bool EndObject(rapidjson::SizeType) { return close(); }
  bool EndArray(rapidjson::SizeType) { return close(); }

  bool Key(const char* text, rapidjson::SizeType length, bool) {
    std::string_view key(text, length);
    Opened& top = frames_.back();
    int bit = -1;
    next_ = Slot::Skip;
    switch (top.frame) {
      case Frame::Page:
        if (key == "rows_count") {
          bit = 0, next_ = Slot::Integer, integer_ = &page_.RowsCount;
        } else if (key == "next_url") {
          bit = 1, next_ = Slot::Text, text_ = &page_.NextURL;
        } else if (key == "resources") {
          bit = 2, next_ = Slot::Resources;
        }
        break;
      case Frame::Resource:
        bit = resourceMember(key);
        break;
      case Frame::LastOperation: {
        LastOperation& operation = resource().LastOperation;
        std::string* members[] = {&operation.Type, &operation.State, &operation.Description,
                                  &operation.UpdatedAt};
        constexpr std::string_view keys[] = {"type", "state", "description", "updated_at"};
        keepText(key, keys, members, keptTexts_ == kAllTexts, bit);
        break;
      }
      case Frame::Plan: {
        PlanHistory& plan = resource().PlanHistory.back();
        std::string* members[] = {&plan.ResourcePlanID, &plan.StartData};
        constexpr std::string_view keys[] = {"resource_plan_id", "start_date"};
        keepText(key, keys, members, keptTexts_ == kAllTexts, bit);
        break;
      }
      default:  // members of objects no record defines
        break;
    }
    if (bit < 0) return true;
    const std::uint64_t mask = std::uint64_t{1} << bit;
    if ((top.seen & mask) != 0) return false;  // the general decoder keeps the last one
    top.seen |= mask;
    return true;
  }

  // Whether the whole text was one page.
  bool complete() const { return frames_.empty() && done_; }

 private:
  struct Opened {
    Frame frame;
    std::uint64_t seen = 0;  // members read so far, by bit
  };

  Resource& resource() { return page_.Resources.back(); }

  // The slot of the value that begins now.
  Slot expected() const {
    if (frames_.empty()) return done_ ? Slot::Skip : Slot::Page;
    switch (frames_.back().frame) {
      case Frame::Resources:
        return Slot::Resource;
      case Frame::PlanHistory:
        return Slot::Plan;
      case Frame::Skip:
        return Slot::Skip;
      default:
        return next_;
    }
  }

  enum class Container { Object, Array };

  // Opens the container that begins now, when the slot takes that kind.
  bool start(Container container) {
    if (depth_ >= kMaxJSONDepth) return false;
    const bool object = container == Container::Object;
    switch (expected()) {
      case Slot::Skip:
        return open(Frame::Skip);
      case Slot::Page:
        return object && open(Frame::Page);
      case Slot::Resource:
        if (!object) return false;
        page_.Resources.emplace_back();
        return open(Frame::Resource);
      case Slot::LastOperation:
        return object && open(Frame::LastOperation);
      case Slot::Plan:
        if (!object) return false;
        resource().PlanHistory.emplace_back();
        return open(Frame::Plan);
      case Slot::Resources:
        if (object) return false;
        page_.Resources.setPresent(true);
        // The count of a page read before its resources: room for them at
        // once (within reason, whatever the page claims).
        if (page_.RowsCount > 0) {
          page_.Resources.reserve(
              static_cast<std::size_t>(std::min<std::int64_t>(page_.RowsCount, 1000)));
        }
        return open(Frame::Resources);
      case Slot::PlanHistory:
        if (object) return false;
        resource().PlanHistory.setPresent(true);
        return open(Frame::PlanHistory);
      default:
        return false;
    }
  }

  bool open(Frame frame) {
    frames_.push_back({frame});
    ++depth_;
    return true;
  }

  bool close() {
    frames_.pop_back();
    --depth_;
    if (frames_.empty()) done_ = true;
    return true;
  }

  // The bit of a resource member, and where its value goes; -1 for a member
  // the record does not define.
  int resourceMember(std::string_view key) {
    if (const int i = resourceTextIndex(key); i >= 0) {
      next_ = Slot::Text;
      text_ = (keptTexts_ & (1u << i)) != 0 ? &(resource().*kResourceTexts[i].member) : nullptr;
      return i;
    }
    if (key == "create_time") {
      next_ = Slot::Integer;
      integer_ = &resource().CreateTime;
      return kCreateTimeBit;
    }
    if (key == "last_operation") {
      next_ = Slot::LastOperation;
      return kLastOperationBit;
    }
    if (key == "plan_history") {
      next_ = Slot::PlanHistory;
      return kPlanHistoryBit;
    }
    return -1;
  }

  template <std::size_t N>
  void keepText(std::string_view key, const std::string_view (&keys)[N], std::string* (&members)[N],
                bool keep, int& bit) {
    for (std::size_t i = 0; i < N; ++i) {
      if (key == keys[i]) {
        next_ = Slot::Text;
        text_ = keep ? members[i] : nullptr;
        bit = static_cast<int>(i);
        return;
      }
    }
  }

  // A 64-bit integer written plainly, as the general decoder takes it.
  static bool integer(std::string_view literal, std::int64_t& out) {
    if (literal.find_first_of(".eE") != std::string_view::npos) return false;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
    if (error != std::errc() || end != literal.data() + literal.size()) return false;
    out = value;
    return true;
  }

  // A number in a member no record defines: the general parser refuses only
  // those beyond the range of a double; anything doubtful goes to it.
  static bool plainNumber(std::string_view literal) {
    if (literal.size() <= 18 && literal.find_first_of(".eE") == std::string_view::npos) {
      return true;
    }
    double value = 0;
    auto [end, error] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
    return error == std::errc() && end == literal.data() + literal.size();
  }

  ResourcesResponse& page_;
  std::uint32_t keptTexts_;
  std::vector<Opened> frames_;
  int depth_ = 0;
  bool done_ = false;
  Slot next_ = Slot::Skip;
  std::string* text_ = nullptr;
  std::int64_t* integer_ = nullptr;
};

}  // namespace

std::optional<ResourcesResponse> ReadResourcesPageFast(const std::string& text,
                                                       ResourceMembers members) {
  if (needsGeneralParser(text)) return std::nullopt;
  const std::uint32_t kept = members == ResourceMembers::All ? kAllTexts : kListedTexts;
  // Reads the page with `parse`, which gives the handler its events and
  // returns whether the whole text was read.
  auto read = [kept](auto&& parse) -> std::optional<ResourcesResponse> {
    ResourcesResponse page;
    PageReader handler(page, kept);
    if (!parse(handler) || !handler.complete()) return std::nullopt;
    return page;
  };
  // The plain shape, the usual page, is read where it stands.
  if (auto page =
          read([&](PageReader& handler) { return kit::json::ScanPlainJSON(text, handler); }))
    return page;
  rapidjson::Reader reader;
  // The recursive reader, which is the faster one: its depth stays bounded,
  // because the handler refuses to open a container beyond kMaxJSONDepth.
  constexpr unsigned kFlags = rapidjson::kParseNumbersAsStringsFlag;
  if (allASCII(text)) {
    return read([&](PageReader& handler) {
      // Read in place in a copy: strings are handed over where they stand
      // (scanned 16 bytes at a time) rather than copied onto the reader's
      // stack. The stream reads up to the terminating NUL, which is the end of
      // the text: there is no NUL inside it (checked above).
      std::string copy(text);
      rapidjson::InsituStringStream stream(copy.data());
      return !reader.Parse<kFlags | rapidjson::kParseInsituFlag>(stream, handler).IsError();
    });
  }
  return read([&](PageReader& handler) {
    // Checking UTF-8 reads a whole sequence at once, so it needs a stream that
    // knows where the text ends (a cut sequence must not run past it).
    rapidjson::MemoryStream stream(text.data(), text.size());
    return !reader.Parse<kFlags | rapidjson::kParseValidateEncodingFlag>(stream, handler).IsError();
  });
}

kit::Result<ResourcesResponse> DecodeResourcesPage(const std::string& text,
                                                   ResourceMembers members) {
  if (auto page = ReadResourcesPageFast(text, members)) return std::move(*page);
  KIT_TRY_ASSIGN(const auto json, ParseJSON(text));
  return Decode<ResourcesResponse>(json);
}

template <>
kit::Result<ResourcesResponse> DecodeJSON<ResourcesResponse>(std::string_view text) {
  return DecodeResourcesPage(std::string(text), ResourceMembers::All);
}

}  // namespace qst::models
