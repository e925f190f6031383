/*
 * Presents PostgreSQL connections: the postgres section's embedded URI members as the database
 * section, labelled "PostgreSQL", plus a "Database" row holding its database name in the full
 * table.
 */
#include "plugin/databases/postgresql.hpp"

namespace qst::databases::postgresql {

void Connection::AdditionalFields(kit::terminal::Table& table) const {
  const auto& section = Record().PostgresConnection;
  // A record without a PostgreSQL section adds no row at all.
  if (!section) return;
  table.Add({"", "Database", "", section->Database});
}

const models::URIConnection* Connection::DatabaseURI() const {
  const auto& section = Record().PostgresConnection;
  if (!section || !section->URIConnection) return nullptr;
  return &*section->URIConnection;
}

std::string Connection::DisplayName() const {
  return "PostgreSQL";
}

}  // namespace qst::databases::postgresql
