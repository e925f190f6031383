// Redis deployments: the "rediss" section, labelled "Redis", with its database
// number as an additional row.
#pragma once

#include <string>

#include "plugin/databases/connections.hpp"

namespace qst::databases::redis {

class Connection : public ConnectionBase {
 public:
  using ConnectionBase::ConnectionBase;

  void AdditionalFields(kit::terminal::Table& table) const override;
  const models::URIConnection* DatabaseURI() const override;
  std::string DisplayName() const override;
};

}  // namespace qst::databases::redis
