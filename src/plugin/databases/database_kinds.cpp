// The database kinds, one row per deployment type.
#include <string>
#include <type_traits>

#include "plugin/databases/connections.hpp"

namespace qst::databases {
namespace {

using models::Connection;

// A section that is a URI section itself.
template <auto Section>
const models::URIConnection* uriSection(const Connection& record) {
  const auto& section = record.*Section;
  return section ? &*section : nullptr;
}

// A database section carrying the URI members at its own level.
template <auto Section>
const models::URIConnection* embeddedURISection(const Connection& record) {
  const auto& section = record.*Section;
  return section && section->URIConnection ? &*section->URIConnection : nullptr;
}

// The section's database (a name or a number) as a row of its own.
template <auto Section>
void databaseRow(const Connection& record, kit::terminal::Table& table) {
  const auto& section = record.*Section;
  if (!section) return;
  if constexpr (std::is_same_v<decltype(section->Database), std::string>) {
    table.Add({"", "Database", "", section->Database});
  } else {
    table.Add({"", "Database", "", std::to_string(section->Database)});
  }
}

constexpr DatabaseKind kDatabaseKinds[] = {
    {"postgresql", "PostgreSQL", embeddedURISection<&Connection::PostgresConnection>,
     databaseRow<&Connection::PostgresConnection>},
    {"redis", "Redis", embeddedURISection<&Connection::RedissConnection>,
     databaseRow<&Connection::RedissConnection>},
    {"mongodb", "MongoDB", embeddedURISection<&Connection::MongoConnection>, nullptr},
    {"etcd", "GRPC", uriSection<&Connection::GRPCConnection>, nullptr},
    // Reached over the HTTPS section alone.
    {"elasticsearch", "", nullptr, nullptr},
    {"rabbitmq", "AMQPS", embeddedURISection<&Connection::AMQPSConnection>, nullptr},
};

constexpr DatabaseKind kUnknownKind{"", "URI", nullptr, nullptr};

}  // namespace

const DatabaseKind& DatabaseKindFor(std::string_view deploymentType) {
  for (const auto& kind : kDatabaseKinds) {
    if (kind.type == deploymentType) return kind;
  }
  return kUnknownKind;
}

}  // namespace qst::databases
