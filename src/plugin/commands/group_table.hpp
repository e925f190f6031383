// The group table of a deployment's (or a database type's default) scaling
// groups: per group a head table, then the memory, CPU (only when adjustable)
// and disk blocks, each followed by its empty lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/terminal/ui.hpp"
#include "plugin/models/records.hpp"

namespace qst::commands {

// Label of the head table's first row in deployment-groups.
inline constexpr std::string_view kGroupLabel = "Group";
// Label of the head table's first row in deployables-groups-show.
inline constexpr std::string_view kDefaultsGroupLabel = "Defaults for Group";

// Prints the groups in order, each head table starting with `label` and the
// group's ID.
void PrintGroupTable(kit::terminal::UI& ui, const std::vector<models::Group>& groups,
                     std::string_view label);

// An allocation shared out over the members: the quotient truncated toward
// zero, in decimal; "-" for a group without members.
std::string PerMember(std::int64_t allocation, std::int64_t count);

}  // namespace qst::commands
