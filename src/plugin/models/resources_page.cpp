// Inventory listings can run to thousands of resources, so their pages are
// read by an event reader straight into views of the page's text, with no
// document in between: the usual page, plain ASCII without escapes, by
// kit::json's plain scanner where it stands, anything else by RapidJSON's
// reader. The fast reader takes only the plain shape: a parse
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
#include <type_traits>
#include <vector>

#include "kit/core/json_scan.hpp"
#include "plugin/models/codec.hpp"
#include "plugin/models/record_fields.hpp"
#include "plugin/models/resource_view_members.hpp"
#include "plugin/models/resources_page.hpp"

namespace qst::models {
namespace {

// Whether text[i] starts an escaped surrogate: "\\u" then D and one of `second`.
bool surrogateEscapeAt(std::string_view text, std::size_t i, const char* second) {
  return i + 3 < text.size() && text[i] == '\\' && text[i + 1] == 'u' &&
         (text[i + 2] == 'd' || text[i + 2] == 'D') && std::strchr(second, text[i + 3]) != nullptr;
}

// Whether the backslash at text[i] starts an escape rather than ends one: an
// even run of backslashes stands before it.
bool startsEscape(std::string_view text, std::size_t i) {
  std::size_t before = 0;
  while (before < i && text[i - 1 - before] == '\\') ++before;
  return before % 2 == 0;
}

// Text whose reading the two parsers might not agree on: a NUL byte (the
// fast reader would take it for the end) or an escaped low surrogate that does
// not directly follow an escaped high one (the fast reader would accept it
// alone). A backslash escaping a backslash can look like the start of a low
// surrogate's escape here; such a page only takes the slower way.
bool needsGeneralParser(std::string_view text) {
  if (std::memchr(text.data(), '\0', text.size()) != nullptr) return true;
  for (std::size_t i = text.find("\\u"); i != std::string_view::npos; i = text.find("\\u", i + 2)) {
    if (surrogateEscapeAt(text, i, "cdefCDEF") &&
        (i < 6 || !surrogateEscapeAt(text, i - 6, "89abAB") || !startsEscape(text, i - 6))) {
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

using view_members::kLastOperationTexts;
using view_members::kPlanHistoryTexts;
using view_members::kResourceTexts;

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

// What the next value in the current container must be, and where it goes.
enum class Slot {
  Skip,           // a member no record defines: any value
  Text,           // a string (viewed in text_) or null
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

// What a page reader makes of a page: views into the text it read, or into
// `copies` where strings could not be left where they stand.
struct PageParts {
  std::int64_t rowsCount = 0;
  std::string_view nextURL;
  bool resourcesPresent = false;
  std::vector<ResourceView> resources;
  // Every plan history entry of the page, resource after resource; planBegin
  // holds where each resource's entries start.
  std::vector<PlanHistoryView> plans;
  std::vector<std::size_t> planBegin;
  // Strings copied out of the parser's buffer, when it does not read in place.
  // Reserved once to the length of the text, which no decoded string outgrows,
  // so views into it stay valid.
  std::string copies;
  bool copying = false;
};

// Events of the reader into a page; a handler returning false stops the
// parse, and the page goes to the general decoder.
class PageReader {
 public:
  explicit PageReader(PageParts& page) : page_(page) {}

  bool Null() {
    switch (expected()) {
      case Slot::Skip:
      case Slot::Text:
      case Slot::Integer:
      case Slot::LastOperation:
        return true;
      case Slot::Resources:
        page_.resourcesPresent = false;
        return true;
      case Slot::PlanHistory:
        resource().PlanHistoryPresent = false;
        return true;
      case Slot::Resource:
        addResource();
        return true;
      case Slot::Plan:
        page_.plans.emplace_back();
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
        return keep(std::string_view(text, length), *text_);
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
          bit = 0, next_ = Slot::Integer, integer_ = &page_.rowsCount;
        } else if (key == "next_url") {
          bit = 1, next_ = Slot::Text, text_ = &page_.nextURL;
        } else if (key == "resources") {
          bit = 2, next_ = Slot::Resources;
        }
        break;
      case Frame::Resource:
        bit = resourceMember(key);
        break;
      case Frame::LastOperation:
        textMember(key, kLastOperationTexts, resource().LastOperation, bit);
        break;
      case Frame::Plan:
        textMember(key, kPlanHistoryTexts, page_.plans.back(), bit);
        break;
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

  ResourceView& resource() { return page_.resources.back(); }

  void addResource() {
    page_.resources.emplace_back();
    page_.planBegin.push_back(page_.plans.size());
  }

  // Views `text` from `view`: where it stands, or in a copy.
  bool keep(std::string_view text, std::string_view& view) {
    if (!page_.copying) {
      view = text;
      return true;
    }
    std::string& copies = page_.copies;
    if (text.size() > copies.capacity() - copies.size()) return false;  // cannot happen
    const std::size_t at = copies.size();
    copies.append(text);
    view = std::string_view(copies.data() + at, text.size());
    return true;
  }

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
        addResource();
        return open(Frame::Resource);
      case Slot::LastOperation:
        return object && open(Frame::LastOperation);
      case Slot::Plan:
        if (!object) return false;
        page_.plans.emplace_back();
        return open(Frame::Plan);
      case Slot::Resources:
        if (object) return false;
        page_.resourcesPresent = true;
        // The count of a page read before its resources: room for them at
        // once (within reason, whatever the page claims).
        if (page_.rowsCount > 0) {
          const auto room = static_cast<std::size_t>(std::min<std::int64_t>(page_.rowsCount, 1000));
          page_.resources.reserve(room);
          page_.planBegin.reserve(room);
        }
        return open(Frame::Resources);
      case Slot::PlanHistory:
        if (object) return false;
        resource().PlanHistoryPresent = true;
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
      text_ = &(resource().*kResourceTexts[i].member);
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

  template <class View, std::size_t N>
  void textMember(std::string_view key,
                  const view_members::Keyed<View, std::string_view> (&members)[N], View& view,
                  int& bit) {
    bit = view_members::IndexOf(key, members);
    if (bit < 0) return;
    next_ = Slot::Text;
    text_ = &(view.*members[bit].member);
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

  PageParts& page_;
  std::vector<Opened> frames_;
  int depth_ = 0;
  bool done_ = false;
  Slot next_ = Slot::Skip;
  std::string_view* text_ = nullptr;
  std::int64_t* integer_ = nullptr;
};

// The recursive reader, which is the faster one: its depth stays bounded,
// because the handler refuses to open a container beyond kMaxJSONDepth.
constexpr unsigned kParseFlags = rapidjson::kParseNumbersAsStringsFlag;

// Reads text of the plain shape (kit::json::ScanPlainJSON) where it stands,
// without changing it.
bool scanPlain(std::string_view text, PageParts& page) {
  PageReader handler(page);
  return kit::json::ScanPlainJSON(text, handler) && handler.complete();
}

// Reads the NUL-terminated `text` in place: strings are handed over where they
// stand (scanned 16 bytes at a time) rather than copied onto the reader's
// stack.
bool readInPlace(char* text, PageParts& page) {
  PageReader handler(page);
  rapidjson::Reader reader;
  rapidjson::InsituStringStream stream(text);
  return !reader.Parse<kParseFlags | rapidjson::kParseInsituFlag>(stream, handler).IsError() &&
         handler.complete();
}

// Reads text that holds UTF-8 to validate. Checking it reads a whole sequence
// at once, so it needs a stream that knows where the text ends (a cut sequence
// must not run past it), and the parser hands strings over from its own
// buffer: they are copied.
bool readCopying(std::string_view text, PageParts& page) {
  page.copying = true;
  // Room on the heap, never in the string's own small buffer, so that moving
  // the string later leaves the views' bytes where they are.
  page.copies.reserve(std::max<std::size_t>(text.size(), 64));
  PageReader handler(page);
  rapidjson::Reader reader;
  rapidjson::MemoryStream stream(text.data(), text.size());
  return !reader.Parse<kParseFlags | rapidjson::kParseValidateEncodingFlag>(stream, handler)
              .IsError() &&
         handler.complete();
}

// Each resource's plan history as a view of the page's entries.
void spanPlanHistories(PageParts& page) {
  const std::size_t count = page.resources.size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t begin = page.planBegin[i];
    const std::size_t end = i + 1 < count ? page.planBegin[i + 1] : page.plans.size();
    page.resources[i].PlanHistory =
        std::span<const PlanHistoryView>(page.plans.data() + begin, end - begin);
  }
}

// The view of a record (pointing into it); its plan history entries are
// appended to `plans`, to be spanned once they stop moving.
ResourceView viewOf(const Resource& record, std::vector<PlanHistoryView>& plans) {
  ResourceView view;
  ForEachField(
      record,
      [&view](std::string_view key, const auto& member, auto) {
        if constexpr (std::is_same_v<std::decay_t<decltype(member)>, std::string>) {
          view.*kResourceTexts[resourceTextIndex(key)].member = member;
        }
      },
      [](const auto&) {});
  view.CreateTime = record.CreateTime;
  const LastOperation& operation = record.LastOperation;
  view.LastOperation = {operation.Type, operation.State, operation.Description,
                        operation.UpdatedAt};
  view.PlanHistoryPresent = record.PlanHistory.present();
  for (const auto& plan : record.PlanHistory)
    plans.push_back({plan.ResourcePlanID, plan.StartData});
  return view;
}

}  // namespace

struct ResourcesPage::Storage {
  std::string text;  // the text the views point into
  std::string copies;
  std::vector<PlanHistoryView> plans;
  ResourcesResponse records;  // what the general decoder made
};

ResourcesPage::ResourcesPage() = default;
ResourcesPage::~ResourcesPage() = default;
ResourcesPage::ResourcesPage(ResourcesPage&&) noexcept = default;
ResourcesPage& ResourcesPage::operator=(ResourcesPage&&) noexcept = default;

ResourcesPage ResourcesPage::FromRecords(ResourcesResponse records) {
  ResourcesPage page;
  page.storage_ = std::make_unique<Storage>();
  Storage& storage = *page.storage_;
  storage.records = std::move(records);
  const auto& resources = storage.records.Resources;
  page.rowsCount_ = storage.records.RowsCount;
  page.nextURL_ = storage.records.NextURL;
  page.resourcesPresent_ = resources.present();
  page.resources_.reserve(resources.size());
  for (const auto& resource : resources) page.resources_.push_back(viewOf(resource, storage.plans));
  std::size_t begin = 0;
  for (std::size_t i = 0; i < resources.size(); ++i) {
    const std::size_t count = resources[i].PlanHistory.size();
    page.resources_[i].PlanHistory =
        std::span<const PlanHistoryView>(storage.plans.data() + begin, count);
    begin += count;
  }
  return page;
}

std::optional<ResourcesPage> ReadResourcesPageInPlace(std::string& text) {
  auto storage = std::make_unique<ResourcesPage::Storage>();
  PageParts parts;
  // The views are taken of the text where it will stay.
  storage->text = std::move(text);
  // The plain scanner takes no NUL byte and no escape, so a page it reads
  // never needs the general parser's judgement.
  if (!scanPlain(storage->text, parts)) {
    text = std::move(storage->text);
    if (needsGeneralParser(text)) return std::nullopt;
    parts = PageParts{};  // nothing of a scan that gave up is kept
    if (!allASCII(text)) {
      if (!readCopying(text, parts)) return std::nullopt;
      storage->copies = std::move(parts.copies);
    } else {
      // Unescaping moves strings within the text, which must stay as it is
      // for the general decoder if this read gives up: read a copy.
      storage->text = text;
      if (!readInPlace(storage->text.data(), parts)) return std::nullopt;
    }
  }
  spanPlanHistories(parts);
  storage->plans = std::move(parts.plans);  // moving a vector keeps its elements where they are
  ResourcesPage page;
  page.storage_ = std::move(storage);
  page.rowsCount_ = parts.rowsCount;
  page.nextURL_ = parts.nextURL;
  page.resourcesPresent_ = parts.resourcesPresent;
  page.resources_ = std::move(parts.resources);
  return page;
}

kit::Result<ResourcesPage> ReadResourcesPage(std::string text) {
  if (auto page = ReadResourcesPageInPlace(text)) return std::move(*page);
  KIT_TRY_ASSIGN(const auto json, ParseJSON(text));
  KIT_TRY_ASSIGN(auto records, Decode<ResourcesResponse>(json));
  return ResourcesPage::FromRecords(std::move(records));
}

Resource ToResource(const ResourceView& view, ResourceMembers members) {
  Resource record;
  const bool all = members == ResourceMembers::All;
  ForEachField(
      record,
      [&](std::string_view key, auto& member, auto) {
        if constexpr (std::is_same_v<std::decay_t<decltype(member)>, std::string>) {
          const int i = resourceTextIndex(key);
          if (all || ((1u << i) & kListedTexts) != 0) member = view.*kResourceTexts[i].member;
        }
      },
      [](auto&) {});
  if (!all) return record;
  record.CreateTime = view.CreateTime;
  const LastOperationView& operation = view.LastOperation;
  record.LastOperation = {std::string(operation.Type), std::string(operation.State),
                          std::string(operation.Description), std::string(operation.UpdatedAt)};
  record.PlanHistory.setPresent(view.PlanHistoryPresent);
  for (const auto& plan : view.PlanHistory) {
    record.PlanHistory.push_back({std::string(plan.ResourcePlanID), std::string(plan.StartData)});
  }
  return record;
}

std::optional<ResourcesResponse> ReadResourcesPageFast(const std::string& text,
                                                       ResourceMembers members) {
  std::string copy(text);
  auto page = ReadResourcesPageInPlace(copy);
  if (!page) return std::nullopt;
  ResourcesResponse records;
  records.RowsCount = page->RowsCount();
  records.NextURL = page->NextURL();
  records.Resources.setPresent(page->ResourcesPresent());
  records.Resources.reserve(page->Resources().size());
  for (const auto& view : page->Resources()) records.Resources.push_back(ToResource(view, members));
  return records;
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
