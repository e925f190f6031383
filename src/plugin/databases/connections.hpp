// How a deployment's connection record is presented: the database type's kind
// picks the record's sections (the database's own URI section, the HTTPS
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

// How one database type reads a connection record: which section is its
// own, under which label, and which rows it adds to the full table.
struct DatabaseKind {
  std::string_view type;   // the deployment type, compared exactly
  std::string_view label;  // the label of its own section
  // Its own URI section; nullptr when the record has none or the type reads
  // none (then only the "https" and "cli" sections are shown).
  const models::URIConnection* (*section)(const models::Connection&);
  // Rows the full table adds to every URI section (null: none).
  void (*extraRows)(const models::Connection&, kit::terminal::Table&);
};

// The kind of a deployment type; unlisted types get the unknown kind, labelled
// "URI" (the record's "unknown" member is not read).
const DatabaseKind& DatabaseKindFor(std::string_view deploymentType);

// A connection record as one database kind reads it.
class Connections {
 public:
  Connections(const DatabaseKind& kind, models::Connection connection)
      : kind_(&kind), connection_(std::move(connection)) {}

  // Adds the kind's own rows of the full table (none for most kinds).
  void AdditionalFields(kit::terminal::Table& table) const;
  // The command-line section.
  const models::CLIConnection* CLI() const;
  // The database-specific URI section.
  const models::URIConnection* DatabaseURI() const;
  // The label of the database-specific section.
  std::string DisplayName() const { return std::string(kind_->label); }
  // The HTTPS section.
  const models::URIConnection* URI() const;

 private:
  const DatabaseKind* kind_;
  models::Connection connection_;
};

// The record as the deployment type's kind reads it.
std::unique_ptr<Connections> ConnectionsFor(std::string_view deploymentType,
                                            models::Connection connection);

// The "only" filter: "" shows every section, "app" the URI sections, "cli" the
// command-line section. Other values are rejected before tables are drawn.
inline constexpr std::string_view kOnlyApp = "app";
inline constexpr std::string_view kOnlyCLI = "cli";

// Prints the full table when `all` is set, else the compact one.
void PrintConnectionTable(const Connections& sections, kit::terminal::UI& ui, bool all,
                          std::string_view only);

// Table builders. The compact table has the headings "Type" and "Connection
// String", the full one "Section", "Name", "Index" and "Value".
void connectionTable(const Connections& sections, kit::terminal::Table& table,
                     std::string_view only);
void fullConnectionTable(const Connections& sections, kit::terminal::Table& table,
                         std::string_view only);
void uriConnectionTable(const models::URIConnection* section, std::string_view label,
                        kit::terminal::Table& table, std::string_view only);
void fullURIConnectionTable(const models::URIConnection* section, std::string_view label,
                            const Connections& sections, kit::terminal::Table& table,
                            std::string_view only);
void cliConnectionTable(const models::CLIConnection* section, kit::terminal::Table& table,
                        std::string_view only);
void fullCLIConnectionTable(const models::CLIConnection* section, kit::terminal::Table& table,
                            std::string_view only);

// A certificate's Base64 text as the full table shows it: its first 32
// characters (all of a shorter text) followed by "...".
std::string AbbreviatedCertificate(std::string_view base64);

}  // namespace qst::databases
