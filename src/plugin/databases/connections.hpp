// How a deployment's connection record is presented: one adapter per database
// type picks the record's sections (the database's own URI section, the HTTPS
// section and the command-line section), and the connection tables show them
// compactly (the composed strings) or in full (every field).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "kit/terminal/table.hpp"
#include "kit/terminal/ui.hpp"
#include "plugin/models/records.hpp"

namespace qst::databases {

// The sections of one connection record, as one database type reads them.
// Absent sections are null pointers into the adapter's own copy of the record.
class Connections {
 public:
  virtual ~Connections() = default;
  // Adds the type's own rows of the full table (none for most types).
  virtual void AdditionalFields(kit::terminal::Table& table) const = 0;
  // The command-line section.
  virtual const models::CLIConnection* CLI() const = 0;
  // The database-specific URI section.
  virtual const models::URIConnection* DatabaseURI() const = 0;
  // The label of the database-specific section.
  virtual std::string DisplayName() const = 0;
  // The HTTPS section.
  virtual const models::URIConnection* URI() const = 0;
};

// Base of the seven adapters: keeps the record and answers the sections every
// type shares ("https" and "cli").
class ConnectionBase : public Connections {
 public:
  explicit ConnectionBase(models::Connection connection) : connection_(std::move(connection)) {}

  void AdditionalFields(kit::terminal::Table& /*table*/) const override {}
  const models::CLIConnection* CLI() const override;
  const models::URIConnection* DatabaseURI() const override { return nullptr; }
  const models::URIConnection* URI() const override;

  // The record the adapter reads.
  const models::Connection& Record() const { return connection_; }

 private:
  models::Connection connection_;
};

// The adapter for a deployment type, compared exactly; unlisted types get the
// "unknown" adapter.
std::unique_ptr<Connections> ConnectionsFor(std::string_view deploymentType,
                                            models::Connection connection);

// The "only" filter: "" shows every section, "app" the URI sections, "cli" the
// command-line section. Other values are rejected before tables are drawn.
inline constexpr std::string_view kOnlyApp = "app";
inline constexpr std::string_view kOnlyCLI = "cli";

// Prints the full table when `all` is set, else the compact one.
void PrintConnectionTable(const Connections& adapter, kit::terminal::UI& ui, bool all,
                          std::string_view only);

// Table builders. The compact table has the headings "Type" and "Connection
// String", the full one "Section", "Name", "Index" and "Value".
void connectionTable(const Connections& adapter, kit::terminal::Table& table,
                     std::string_view only);
void fullConnectionTable(const Connections& adapter, kit::terminal::Table& table,
                         std::string_view only);
void uriConnectionTable(const models::URIConnection* section, std::string_view label,
                        kit::terminal::Table& table, std::string_view only);
void fullURIConnectionTable(const models::URIConnection* section, std::string_view label,
                            const Connections& adapter, kit::terminal::Table& table,
                            std::string_view only);
void cliConnectionTable(const models::CLIConnection* section, kit::terminal::Table& table,
                        std::string_view only);
void fullCLIConnectionTable(const models::CLIConnection* section, kit::terminal::Table& table,
                            std::string_view only);

// A certificate's Base64 text as the full table shows it: its first 32
// characters (all of a shorter text) followed by "...".
std::string AbbreviatedCertificate(std::string_view base64);

}  // namespace qst::databases
