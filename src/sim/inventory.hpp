// The inventory service: /v1/resource_instances with name, group and plan filters,
// lookup by CRN, and paging through next_url.
#pragma once

#include <cstddef>
#include <string>

#include "sim/http.hpp"
#include "sim/world.hpp"

namespace sim {

// The inventory's error record.
Reply InventoryError(int status, const std::string& code, const std::string& message);

Reply HandleInventory(const World& world, const Call& call, std::size_t pageSize);

}  // namespace sim
