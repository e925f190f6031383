/*
 * Reads the MongoDB section's embedded URI members as its own section, labelled "MongoDB"; nullptr
 * when the section or its URI part is absent.
 */
#include "plugin/databases/mongodb.hpp"

namespace qst::databases::mongodb {

const models::URIConnection* Connection::DatabaseURI() const {
  const auto& section = Record().MongoConnection;
  if (!section || !section->URIConnection) return nullptr;
  return &*section->URIConnection;
}

std::string Connection::DisplayName() const {
  return "MongoDB";
}

}  // namespace qst::databases::mongodb
