/*
 * Checks that the page readers in resources_page agree with the general path of ParseJSON, Decode
 * and Encode. Each helper runs one text through one reader and reduces the result to a string.
 * That string is the whole encoded page, the members the listing table shows, or the table rows
 * with each resource's --json element. It is "(general)" where a fast reader declines and "error:
 * " plus the message where a reader fails. The first test requires the fast reader to accept plain
 * pages and every reader to match; the second lets readers decline other texts but never disagree;
 * the last two cover invalid Unicode names and the appenders that write resources as JSON.
 */
#include "plugin/models/resources_page.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "plugin/models/models.hpp"

namespace {

namespace models = qst::models;
using kit::json::Write;

// What the general decoder makes of the text: the written page, or the error.
std::string general(std::string_view text) {
  // This is the reference path: parse the text into a JSON value, decode that into the record,
  // then encode and write it back, so every other reader is compared against this result.
  auto json = models::ParseJSON(text);
  if (!json) return "error: " + json.error().message;
  auto page = models::Decode<models::ResourcesResponse>(*json);
  if (!page) return "error: " + page.error().message;
  return Write(models::Encode(*page));
}

// An empty result from ReadResourcesPageFast means the reader declined the text; "(general)" marks
// that so tests can tell it apart from any encoded page or error.
std::string fast(std::string_view text) {
  auto page = models::ReadResourcesPageFast(std::string(text));
  return page ? Write(models::Encode(*page)) : "(general)";
}

// The members the listing table shows, resource by resource.
std::string listed(const models::ResourcesResponse& page) {
  // Only the row count, the next URL and four table members are kept, so a reader that fills just
  // those members can still be compared with the general decoder.
  std::string out = std::to_string(page.RowsCount) + " " + page.NextURL + "\n";
  for (const auto& r : page.Resources) {
    out += r.Name + "|" + r.RegionID + "|" + r.State + "|" + r.CRN + "\n";
  }
  return out;
}

std::string generalListed(std::string_view text) {
  auto json = models::ParseJSON(text);
  if (!json) return "error: " + json.error().message;
  auto page = models::Decode<models::ResourcesResponse>(*json);
  if (!page) return "error: " + page.error().message;
  return listed(*page);
}

// With ResourceMembers::Listed the fast reader need only fill the members listed() reads, so only
// those are compared.
std::string fastListed(std::string_view text) {
  auto page = models::ReadResourcesPageFast(std::string(text), models::ResourceMembers::Listed);
  return page ? listed(*page) : "(general)";
}

// A listing's output for one page: the table row and the --json element of
// each resource.
std::string row(std::string_view name, std::string_view region, std::string_view state,
                std::string_view crn) {
  // Fields are joined by "|" with one line per resource, the same shape listed() uses, so listings
  // built from records and from views can be compared as text.
  return std::string(name) + "|" + std::string(region) + "|" + std::string(state) + "|" +
         std::string(crn) + "\n";
}

std::string generalListing(std::string_view text) {
  auto json = models::ParseJSON(text);
  if (!json) return "error: " + json.error().message;
  auto page = models::Decode<models::ResourcesResponse>(*json);
  if (!page) return "error: " + page.error().message;
  std::string out = std::to_string(page->RowsCount) + " " + page->NextURL + "\n";
  for (const auto& r : page->Resources) {
    // Indent 1 and depth 1 give the element as it sits inside the --json array;
    // AppendListedResourceJSON must append exactly this text, which the last test also checks.
    out += row(r.Name, r.RegionID, r.State, r.CRN) + Write(models::Encode(r), 1, 1) + "\n";
  }
  return out;
}

// Builds the same text as generalListing from a ResourcesPage view, whose row count and next URL
// are methods and whose resources are written by AppendListedResourceJSON instead of Encode and
// Write.
std::string listing(const models::ResourcesPage& page) {
  std::string out = std::to_string(page.RowsCount()) + " " + std::string(page.NextURL()) + "\n";
  for (const auto& r : page.Resources()) {
    out += row(r.Name, r.RegionID, r.State, r.CRN);
    models::AppendListedResourceJSON(out, r);
    out += "\n";
  }
  return out;
}

std::string viewListing(std::string_view text) {
  // ReadResourcesPage has no "(general)" outcome: it gives a page or an error, so its listing must
  // equal generalListing in every case, errors included.
  auto page = models::ReadResourcesPage(std::string(text));
  return page ? listing(*page) : "error: " + page.error().message;
}

// The listing from the page read in place, or "(general)"; a text the reader
// leaves to the general decoder must be left as it was.
std::string inPlaceListing(std::string_view text) {
  // A copy is taken because the in-place reader works on the buffer it is given, and the untouched
  // text is needed for the check below.
  std::string buffer(text);
  auto page = models::ReadResourcesPageInPlace(buffer);
  if (page) return listing(*page);
  EXPECT_EQ(buffer, text) << "changed by a read that gave up";
  return "(general)";
}

std::string decoded(std::string_view text) {
  // DecodeJSON reads the text straight into the record; its encoded result or error message must
  // equal the general path's.
  auto page = models::DecodeJSON<models::ResourcesResponse>(text);
  return page ? Write(models::Encode(*page)) : "error: " + page.error().message;
}

// One resource that exercises escapes and nesting: a null deleted_at, accented and surrogate-pair
// escapes in the description, escaped quotes in the name, a null plan history entry, and members
// such as extra and parameters that hold arrays, objects and a large exponent number.
const std::string kResource =
    R"({"account_id":"acc","create_time":-1551694272,"created_at":"2019-03-04T10:11:12Z",)"
    R"("crn":"crn:v1:x","dashboard_url":"/d","deleted_at":null,"guid":"g","id":"i",)"
    R"("last_operation":{"type":"create","state":"ok","description":"d\u00e9j\u00e0 \ud83d\ude00",)"
    R"("updated_at":"u","extra":[1,{"a":[]}]},"name":"pg \"q\"","plan_history":[null,)"
    R"({"resource_plan_id":"p","start_date":"s"}],"region_id":"us-south",)"
    R"("resource_aliases_url":"/al","resource_bindings_url":"/bi","resource_group_id":"rg",)"
    R"("resource_id":"r","resource_keys_url":"/ke","resource_plan_id":"p","state":"active",)"
    R"("type":"service_instance","updated_at":"2019","parameters":{"deep":{"x":1.5e300}}})";

// Wraps a comma-separated resource list in a page with rows_count and next_url set, so listings
// have a non-empty first line.
std::string page(const std::string& resources) {
  return R"({"rows_count":2,"next_url":"/v1/resource_instances?start=x","resources":[)" +
         resources + "]}";
}

TEST(ResourcesPage, PlainPagesTakeTheFastReaderWithTheGeneralResult) {
  // Every text here must be read by the fast reader; the last three cover an empty resources list,
  // null members with a blank next_url, and an empty object.
  const std::string cases[] = {
      page(kResource + "," + kResource),
      page(R"({"name":"a","plan_history":[],"last_operation":null},{"plan_history":null})"),
      // Keys of one length, escaped keys, keys longer than any member's.
      page(R"({"account_id":"a","created_at":"c","deleted_at":"d","updated_at":"u",)"
           R"("na\u006de":"n","r\u0065gion_id":"r","resource_bindings_url_and_more":"x",)"
           R"("resource_bindings_ur":"y","stat":"z","state\u0000":"s"})"),
      // Text to validate as UTF-8, and text without any escape (read in place).
      page(R"({"name":"d\u00e9 \"q\"","region_id":"东京","plan_history":[{"start_date":"ü"}]})"),
      page(R"({"name":"a","region_id":"r","state":"s","crn":"c","last_operation":{"type":"t"}})"),
      R"({"resources":[]})",
      R"( {"resources":null,"rows_count":null,"next_url":""} )",
      "{}",
  };
  // Each text is held to the general result by all six reader paths; the assert stops at a text
  // the fast reader declines, since every later comparison would then fail too.
  for (const auto& text : cases) {
    ASSERT_NE(fast(text), "(general)") << text;
    EXPECT_EQ(fast(text), general(text)) << text;
    EXPECT_EQ(decoded(text), general(text)) << text;
    EXPECT_EQ(fastListed(text), generalListed(text)) << text;
    EXPECT_EQ(inPlaceListing(text), generalListing(text)) << text;
    EXPECT_EQ(viewListing(text), generalListing(text)) << text;
  }
}

TEST(ResourcesPage, AnythingElseGetsTheGeneralResultOrError) {
  // Nestings of 1000 and 1001 arrays under a member no record reads; the loop only demands that
  // every reader match the general decoder on each, whether that decoder succeeds or fails.
  const std::string deep = std::string(1000, '[') + std::string(1000, ']');
  const std::string tooDeep = std::string(1001, '[') + std::string(1001, ']');
  const std::string cases[] = {
      page(R"({"name":"a"},{"name":7})"),                // wrong kind: the path is named
      page(R"({"name":"first","name":"last"})"),         // repeated member: the last value
      R"({"resources":[],"resources":[{"name":"b"}]})",  // repeated at the top
      page(R"({"create_time":1.0})"),                    // fractions and out-of-range numbers
      page(R"({"create_time":1.5})"),
      page(R"({"create_time":9223372036854775808})"),
      page(R"({"plan_history":{}})"),
      page(R"({"last_operation":[]})"),
      // Members the table does not show are still checked.
      page(R"({"name":"a","dashboard_url":7})"),
      page(R"({"last_operation":{"state":true}})"),
      page(R"({"plan_history":[{"start_date":[]}]})"),
      page(R"({"plan_history":[7]})"),
      page(R"({"last_operation":{"type":"a","type":"b"}})"),
      page(R"({"create_time":"1"})"),
      R"({"rows_count":"1","resources":[]})",
      R"({"next_url":7,"resources":[]})",
      R"({"resources":{}})",
      R"({"resources":[7]})",
      // Numbers where no record reads them: only the double range counts.
      R"({"resources":[],"extra":[1e308,-0,0.5e-3,123456789012345678901234567890]})",
      R"({"resources":[],"extra":-1e400})",
      R"({"resources":[],"extra":1e-400})",
      R"({"resources":[],"extra":01})",
      R"({"resources":[],"extra":{"a":1,"a":[true,false,null]}})",
      R"({"resources":[],"extra":1e999})",
      R"({"resources":[],"x":")" + std::string("\\udc00") + R"("})",  // lone low surrogate
      page(R"({"name":"\\ud83d\udc00"})"),  // lone too: the first is an escaped backslash
      R"({"resources":[],"x":")" + std::string("\\ud800") + R"("})",       // lone high surrogate
      R"({"resources":[],"x":")" + std::string("\xc3\x28") + R"("})",      // invalid UTF-8
      R"({"resources":[],"x":")" + std::string("\xed\xa0\x80") + R"("})",  // encoded surrogate
      R"({"resources":[],"x":")" + std::string("\xf3"),                    // cut at the end
      R"({"resources":[],"x":")" + std::string("a\tb") + R"("})",          // raw control character
      std::string(R"({"resources":[]})") + '\0' + "junk",
      R"({"resources":[]} {})",
      R"({"resources":[],})",
      "\xef\xbb\xbf{}",  // byte order mark
      "",
      "[]",
      "null",
      R"({"resources":[],"x":)" + deep + "}",
      R"({"resources":[],"x":)" + tooDeep + "}",
      // Nesting far beyond the limit, cut off: read no deeper than the limit.
      R"({"resources":[{"x":)" + std::string(200000, '['),
      R"({"resources":[],"x":)" + std::string(200000, '['),
  };
  for (const auto& text : cases) {
    const std::string reference = general(text);
    const std::string quick = fast(text);
    const std::string quickListed = fastListed(text);
    // A fast reader may decline any of these texts, but whatever it does return must match the
    // reference.
    if (quick != "(general)") {
      EXPECT_EQ(quick, reference) << text;
    }
    if (quickListed != "(general)") {
      EXPECT_EQ(quickListed, generalListed(text)) << text;
    }
    // rfind at position 0 tests for the "error: " prefix; a text the general decoder rejects must
    // never be accepted by either fast reader.
    if (reference.rfind("error: ", 0) == 0) {
      EXPECT_EQ(quick, "(general)") << text;
      EXPECT_EQ(quickListed, "(general)") << text;
    }
    EXPECT_EQ(decoded(text), reference) << text;
    // The in-place reader may also decline; when it does, inPlaceListing has already checked that
    // the buffer was left unchanged.
    const std::string inPlace = inPlaceListing(text);
    if (inPlace != "(general)") {
      EXPECT_EQ(inPlace, generalListing(text)) << text;
    }
    EXPECT_EQ(viewListing(text), generalListing(text)) << text;
    // DecodeResourcesPage with Listed is compared on the listed members only, and its error text
    // must equal the general one.
    auto listedPage = models::DecodeResourcesPage(text, models::ResourceMembers::Listed);
    EXPECT_EQ(listedPage ? listed(*listedPage) : "error: " + listedPage.error().message,
              generalListed(text))
        << text;
  }
  // The cases above do reach both readers' errors.
  EXPECT_EQ(decoded(page(R"({"name":"a"},{"name":7})")),
            R"(error: invalid value for "resources[1].name": expected a string, got a number)");
  // A repeated member decodes as if only its last value were present.
  EXPECT_EQ(decoded(page(R"({"name":"first","name":"last"})")),
            decoded(page(R"({"name":"last"})")));
}

TEST(ResourcesPage, OneNameThatIsNotValidUnicodeDoesNotFailThePage) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  const std::pair<std::string, std::string> cases[] = {
      {"\\ud800", r},
      {"\\udc00", r},
      {"\\ud800\\u0041", r + "A"},
      {"\xff", r},
      {"\xed\xa0\x80", r + r + r},
  };
  for (const auto& [odd, replaced] : cases) {
    const std::string text = page(R"({"name":"db)" + odd + R"("},{"name":"ok"})");
    auto decodedPage = models::DecodeJSON<models::ResourcesResponse>(text);
    ASSERT_TRUE(decodedPage) << odd << ": " << decodedPage.error().message;
    ASSERT_EQ(decodedPage->Resources.size(), 2u);
    EXPECT_EQ(decodedPage->Resources[0].Name, "db" + replaced) << odd;
    EXPECT_EQ(decodedPage->Resources[1].Name, "ok");
    EXPECT_EQ(decoded(text), general(text)) << odd;
    EXPECT_EQ(viewListing(text), generalListing(text)) << odd;
    // The fast reader may decline such a name, but if it reads the name it must replace it the
    // same way.
    if (fast(text) != "(general)") {
      EXPECT_EQ(fast(text), general(text)) << odd;
    }
  }
}

TEST(ResourcesPage, ResourcesAreWrittenAsTheirEncodedValue) {
  // The decoded records add a name with a tab, markup and U+2028, an empty plan history, a null
  // one, and an empty object.
  auto decoded = models::DecodeJSON<models::ResourcesResponse>(
      page(kResource + R"(,{"name":"x\ty&z\u2028","plan_history":[]},{"plan_history":null},{})"));
  ASSERT_TRUE(decoded);
  // These records are built directly and not decoded: an invalid UTF-8 name with a default plan
  // entry, and below, a record whose strings all hold the odd text.
  models::Resource invalid;
  invalid.Name = "\xff\xfe";
  invalid.PlanHistory.push_back({});
  decoded->Resources.push_back(invalid);
  // Every kind of value holding what must be escaped: controls, DEL, C1,
  // the line separators, markup, non-ASCII; plan histories of one to three.
  const std::string odd = std::string("\x01\x7f\xc2\x85\xc2\x9f\xe2\x80\xa9<>&\"\\\n") + "é\xff";
  models::Resource hostile;
  hostile.AccountID = odd;
  // This is the most negative int64, whose magnitude has no positive int64.
  hostile.CreateTime = INT64_MIN;
  hostile.LastOperation.Description = odd;
  hostile.UpdatedAt = odd;
  // Pushing after each entry gives copies of hostile with one, two and three plan entries.
  for (int n = 0; n < 3; ++n) {
    hostile.PlanHistory.push_back({odd, std::to_string(n)});
    decoded->Resources.push_back(hostile);
  }
  for (const auto& resource : decoded->Resources) {
    // AppendResourceJSON must append exactly what Write gives for the same indent and depth, after
    // whatever the buffer already holds, here "[".
    for (int indent : {-1, 1}) {
      for (int depth : {0, 1}) {
        std::string out = "[";
        models::AppendResourceJSON(out, resource, indent, depth);
        EXPECT_EQ(out, "[" + Write(models::Encode(resource), indent, depth));
      }
    }
  }
  // FromRecords makes views of the decoded records. Each view must append the same element as its
  // record, and ToResource must turn it back into a record with an equal encoding.
  const auto views = models::ResourcesPage::FromRecords(*decoded);
  ASSERT_EQ(views.Resources().size(), decoded->Resources.size());
  for (std::size_t i = 0; i < decoded->Resources.size(); ++i) {
    std::string out = "[";
    models::AppendListedResourceJSON(out, views.Resources()[i]);
    EXPECT_EQ(out, "[" + Write(models::Encode(decoded->Resources[i]), 1, 1)) << i;
    EXPECT_EQ(Write(models::Encode(models::ToResource(views.Resources()[i]))),
              Write(models::Encode(decoded->Resources[i])))
        << i;
  }
}

}  // namespace
