// The members of the resource views by JSON key: the page reader fills them by
// key, and the listing's JSON text is laid out by the records' field lists,
// which name the same keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "plugin/models/resources_page.hpp"

namespace qst::models::view_members {

template <class View, class Member>
struct Keyed {
  std::string_view key;
  Member View::*member;
};

// The text members of a resource. Their position is their bit in the page
// reader's record of members seen.
inline constexpr Keyed<ResourceView, std::string_view> kResourceTexts[] = {
    {"account_id", &ResourceView::AccountID},
    {"created_at", &ResourceView::CreatedAt},
    {"crn", &ResourceView::CRN},
    {"dashboard_url", &ResourceView::DashboardURL},
    {"deleted_at", &ResourceView::DeletedAt},
    {"guid", &ResourceView::GUID},
    {"id", &ResourceView::ID},
    {"name", &ResourceView::Name},
    {"region_id", &ResourceView::RegionID},
    {"resource_aliases_url", &ResourceView::ResourceAliasesURL},
    {"resource_bindings_url", &ResourceView::ResourceBindingsURL},
    {"resource_group_id", &ResourceView::ResourceGroupID},
    {"resource_id", &ResourceView::ResourceID},
    {"resource_keys_url", &ResourceView::ResourceKeysURL},
    {"resource_plan_id", &ResourceView::ResourcePlanID},
    {"state", &ResourceView::State},
    {"type", &ResourceView::Type},
    {"updated_at", &ResourceView::UpdatedAt},
};

inline constexpr Keyed<ResourceView, std::int64_t> kResourceIntegers[] = {
    {"create_time", &ResourceView::CreateTime},
};

inline constexpr Keyed<LastOperationView, std::string_view> kLastOperationTexts[] = {
    {"type", &LastOperationView::Type},
    {"state", &LastOperationView::State},
    {"description", &LastOperationView::Description},
    {"updated_at", &LastOperationView::UpdatedAt},
};

inline constexpr Keyed<PlanHistoryView, std::string_view> kPlanHistoryTexts[] = {
    {"resource_plan_id", &PlanHistoryView::ResourcePlanID},
    {"start_date", &PlanHistoryView::StartData},
};

// The position of `key` in `members`, -1 for none.
template <class View, class Member, std::size_t N>
constexpr int IndexOf(std::string_view key, const Keyed<View, Member> (&members)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    if (members[i].key == key) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace qst::models::view_members
