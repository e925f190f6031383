// The fast paths of inventory listings, which can run to thousands of
// resources: reading pages and writing resources without a generic value.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/core/result.hpp"
#include "plugin/models/records.hpp"

namespace qst::models {

// Which members of each resource a page reader keeps.
enum class ResourceMembers {
  All,
  // Only Name, RegionID, State and CRN (what the listing table shows); the
  // others are checked as the general decoder checks them but left empty.
  Listed,
};

// A resource of a listing page as views into the page's own text, valid as
// long as the page is. Members mean what Resource's members mean: null and
// absent texts are empty, a null last operation has empty members.
struct LastOperationView {
  std::string_view Type;
  std::string_view State;
  std::string_view Description;
  std::string_view UpdatedAt;
};

struct PlanHistoryView {
  std::string_view ResourcePlanID;
  std::string_view StartData;
};

struct ResourceView {
  std::string_view AccountID;
  std::int64_t CreateTime{};
  std::string_view CreatedAt;
  std::string_view CRN;
  std::string_view DashboardURL;
  std::string_view DeletedAt;
  std::string_view GUID;
  std::string_view ID;
  LastOperationView LastOperation;
  std::string_view Name;
  std::span<const PlanHistoryView> PlanHistory;
  // Whether the plan history was a list ([] rather than null when empty).
  bool PlanHistoryPresent = false;
  std::string_view RegionID;
  std::string_view ResourceAliasesURL;
  std::string_view ResourceBindingsURL;
  std::string_view ResourceGroupID;
  std::string_view ResourceID;
  std::string_view ResourceKeysURL;
  std::string_view ResourcePlanID;
  std::string_view State;
  std::string_view Type;
  std::string_view UpdatedAt;
};

// One page of a listing, holding the text (or the decoded records) its views
// point into. Moving a page keeps its views valid.
class ResourcesPage {
 public:
  ResourcesPage();
  ~ResourcesPage();
  ResourcesPage(ResourcesPage&&) noexcept;
  ResourcesPage& operator=(ResourcesPage&&) noexcept;

  // The page the general decoder made, as views into its records.
  static ResourcesPage FromRecords(ResourcesResponse records);

  std::int64_t RowsCount() const { return rowsCount_; }
  std::string_view NextURL() const { return nextURL_; }
  // Whether "resources" was a list (rather than null or absent).
  bool ResourcesPresent() const { return resourcesPresent_; }
  std::span<const ResourceView> Resources() const { return resources_; }

 private:
  struct Storage;
  friend std::optional<ResourcesPage> ReadResourcesPageInPlace(std::string& text);

  std::unique_ptr<Storage> storage_;
  std::int64_t rowsCount_ = 0;
  std::string_view nextURL_;
  bool resourcesPresent_ = false;
  std::vector<ResourceView> resources_;
};

// The page in `text` as the fast reader reads it in place; nullopt for
// anything it leaves to the general decoder, and then `text` is as it was.
// Where it gives a page, that page equals the general decoder's.
std::optional<ResourcesPage> ReadResourcesPageInPlace(std::string& text);

// DecodeJSON<ResourcesResponse> as a page of views: read in place where the
// fast reader takes the text, otherwise by the general decoder (which then
// gives the result or the error).
kit::Result<ResourcesPage> ReadResourcesPage(std::string text);

// The record a view stands for, with `members` kept (the others empty).
Resource ToResource(const ResourceView& view, ResourceMembers members = ResourceMembers::All);

// The page when the text has the plain shape the fast reader takes; nullopt
// for anything it leaves to the general decoder (which then gives the result
// or the error). Where it gives a page, that page equals the general decoder's
// (with `members` Listed: in the members it keeps).
std::optional<ResourcesResponse> ReadResourcesPageFast(
    const std::string& text, ResourceMembers members = ResourceMembers::All);

// DecodeJSON<ResourcesResponse>, keeping `members` where the fast reader takes
// the page (the general decoder fills every member).
kit::Result<ResourcesResponse> DecodeResourcesPage(const std::string& text,
                                                   ResourceMembers members);

// Appends what kit::json::Write(Encode(resource), indent, depth) returns.
void AppendResourceJSON(std::string& out, const Resource& resource, int indent, int depth);

// Appends what kit::json::Write(Encode(ToResource(resource)), 1, 1) returns:
// a resource as an element of the --json listing.
void AppendListedResourceJSON(std::string& out, const ResourceView& resource);

}  // namespace qst::models
