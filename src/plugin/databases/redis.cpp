/*
 * Presents Redis connections: the rediss section's embedded URI members as the database section,
 * labelled "Redis", plus a "Database" row in the full table.
 */
#include "plugin/databases/redis.hpp"

namespace qst::databases::redis {

void Connection::AdditionalFields(kit::terminal::Table& table) const {
  const auto& section = Record().RedissConnection;
  if (!section) return;
  // The database is a number here, so it is turned into text for the Value column.
  table.Add({"", "Database", "", std::to_string(section->Database)});
}

const models::URIConnection* Connection::DatabaseURI() const {
  const auto& section = Record().RedissConnection;
  if (!section || !section->URIConnection) return nullptr;
  return &*section->URIConnection;
}

std::string Connection::DisplayName() const {
  return "Redis";
}

}  // namespace qst::databases::redis
