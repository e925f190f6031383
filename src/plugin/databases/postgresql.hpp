// PostgreSQL deployments: the "postgres" section, labelled "PostgreSQL", with
// its database name as an additional row.
#pragma once

#include <string>

#include "plugin/databases/connections.hpp"

namespace qst::databases::postgresql {

class Connection : public ConnectionBase {
 public:
  using ConnectionBase::ConnectionBase;

  void AdditionalFields(kit::terminal::Table& table) const override;
  const models::URIConnection* DatabaseURI() const override;
  std::string DisplayName() const override;
};

}  // namespace qst::databases::postgresql
