/*
 * Lays out a deployment's connection details in terminal tables. A Connections object pairs the
 * service's connection record with a database kind looked up by deployment type, and the kind
 * supplies the database section and any extra rows. PrintConnectionTable chooses either the short
 * two-column table of composed strings or the full four-column table. Both walk the database URI
 * section, the HTTPS URI section and the CLI section, in that order. The `only` filter keeps the
 * URI sections when it is empty or kOnlyApp, and the CLI section when it is empty or kOnlyCLI.
 */
#include "plugin/databases/connections.hpp"

namespace qst::databases {

namespace {

// An empty filter shows every section.
bool showsURISections(std::string_view only) {
  return only.empty() || only == kOnlyApp;
}

bool showsCLISection(std::string_view only) {
  return only.empty() || only == kOnlyCLI;
}

}  // namespace

void Connections::AdditionalFields(kit::terminal::Table& table) const {
  // A kind without extraRows adds no rows.
  if (kind_->extraRows != nullptr) kind_->extraRows(connection_, table);
}

const models::CLIConnection* Connections::CLI() const {
  // Points into connection_, so the pointer is valid only while this Connections object lives; it
  // is null when the record has no CLI section.
  return connection_.CLIConnection ? &*connection_.CLIConnection : nullptr;
}

const models::URIConnection* Connections::DatabaseURI() const {
  // A kind without a section function has no database section, so only the URI and CLI sections
  // are printed.
  return kind_->section != nullptr ? kind_->section(connection_) : nullptr;
}

const models::URIConnection* Connections::URI() const {
  return connection_.HTTPSConnection ? &*connection_.HTTPSConnection : nullptr;
}

std::unique_ptr<Connections> ConnectionsFor(std::string_view deploymentType,
                                            models::Connection connection) {
  return std::make_unique<Connections>(DatabaseKindFor(deploymentType), std::move(connection));
}

std::string AbbreviatedCertificate(std::string_view base64) {
  constexpr std::size_t kShown = 32;
  // Always keeps the first 32 characters and appends "...", even for shorter input: a 10-character
  // text becomes those 10 characters followed by "...".
  return std::string(base64.substr(0, kShown)) + "...";
}

void PrintConnectionTable(const Connections& sections, kit::terminal::UI& ui, bool all,
                          std::string_view only) {
  if (all) {
    // The columns are the section label, the field, an index or key, and the value.
    auto table = ui.Table({"Section", "Name", "Index", "Value"});
    fullConnectionTable(sections, *table, only);
    table->Print();
  } else {
    auto table = ui.Table({"Type", "Connection String"});
    connectionTable(sections, *table, only);
    table->Print();
  }
}

void connectionTable(const Connections& sections, kit::terminal::Table& table,
                     std::string_view only) {
  // The database section is labelled with the kind's display name.
  uriConnectionTable(sections.DatabaseURI(), sections.DisplayName(), table, only);
  uriConnectionTable(sections.URI(), "URI", table, only);
  cliConnectionTable(sections.CLI(), table, only);
}

void fullConnectionTable(const Connections& sections, kit::terminal::Table& table,
                         std::string_view only) {
  fullURIConnectionTable(sections.DatabaseURI(), sections.DisplayName(), sections, table, only);
  fullURIConnectionTable(sections.URI(), "URI", sections, table, only);
  fullCLIConnectionTable(sections.CLI(), table, only);
}

namespace {

// One row per composed string; the label only on the first.
void composedRows(const std::vector<std::string>& composed, std::string_view label,
                  kit::terminal::Table& table) {
  for (std::size_t i = 0; i < composed.size(); ++i) {
    // For example, two composed strings give the rows ("URI", s0) and ("", s1).
    table.Add({i == 0 ? std::string(label) : std::string(), composed[i]});
  }
}

void certificateRows(const std::optional<models::Certificate>& certificate,
                     kit::terminal::Table& table) {
  if (!certificate) return;
  // The Section cell is left blank, so these rows continue the section above them.
  table.Add({"", "Certificate", "Name", certificate->Name});
  table.Add({"", "Certificate", "Base64", AbbreviatedCertificate(certificate->CertificateBase64)});
}

}  // namespace

void uriConnectionTable(const models::URIConnection* section, std::string_view label,
                        kit::terminal::Table& table, std::string_view only) {
  // A missing section, or one excluded by the filter, adds no rows and no label.
  if (section == nullptr || !showsURISections(only)) return;
  composedRows(section->Composed, label, table);
}

void cliConnectionTable(const models::CLIConnection* section, kit::terminal::Table& table,
                        std::string_view only) {
  if (section == nullptr || !showsCLISection(only)) return;
  composedRows(section->Composed, "CLI", table);
}

void fullURIConnectionTable(const models::URIConnection* section, std::string_view label,
                            const Connections& sections, kit::terminal::Table& table,
                            std::string_view only) {
  if (section == nullptr || !showsURISections(only)) return;
  // Only the first row carries the label; the section's later rows leave that cell blank.
  table.Add({std::string(label), "Type", "", section->Type});
  table.Add({"", "Scheme", "", section->Scheme});
  table.Add({"", "Path", "", section->Path});
  // The kind's extra rows come from the whole Connections object, not from this section, so they
  // appear between Path and Authentication in both the database section and the URI section.
  sections.AdditionalFields(table);
  table.Add({"", "Authentication", "Username", section->Authentication.Username});
  table.Add({"", "Authentication", "Password", section->Authentication.Password});
  table.Add({"", "Authentication", "Method", section->Authentication.Method});
  for (std::size_t i = 0; i < section->Hosts.size(); ++i) {
    const auto& host = section->Hosts[i];
    // Hosts are numbered from 0 and shown as "hostname:port".
    table.Add({"", "Hosts", std::to_string(i), host.Hostname + ":" + std::to_string(host.Port)});
  }
  for (std::size_t i = 0; i < section->Composed.size(); ++i) {
    table.Add({"", "Composed", std::to_string(i), section->Composed[i]});
  }
  certificateRows(section->Certificate, table);
  // A blank row separates each URI section from the next; the CLI section ends without one.
  table.Add({"", "", "", ""});
}

void fullCLIConnectionTable(const models::CLIConnection* section, kit::terminal::Table& table,
                            std::string_view only) {
  if (section == nullptr || !showsCLISection(only)) return;
  table.Add({"CLI", "Type", "", section->Type});
  table.Add({"", "Bin", "", section->Bin});
  for (std::size_t i = 0; i < section->Composed.size(); ++i) {
    table.Add({"", "Composed", std::to_string(i), section->Composed[i]});
  }
  // Environment entries are listed in the order in which the container iterates them.
  for (const auto& [name, value] : section->Environment) {
    table.Add({"", "Environment", name, value});
  }
  for (std::size_t i = 0; i < section->Arguments.size(); ++i) {
    // For example, the arguments {"-h","db"} become "[-h,db]", with no spaces or quotes.
    std::string joined = "[";
    const auto& arguments = section->Arguments[i];
    for (std::size_t k = 0; k < arguments.size(); ++k) {
      if (k > 0) joined += ",";
      joined += arguments[k];
    }
    joined += "]";
    table.Add({"", "Arguments", std::to_string(i), joined});
  }
  certificateRows(section->Certificate, table);
}

}  // namespace qst::databases
