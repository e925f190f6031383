// MongoDB deployments: the "mongodb" section, labelled "MongoDB".
#pragma once

#include <string>

#include "plugin/databases/connections.hpp"

namespace qst::databases::mongodb {

class Connection : public ConnectionBase {
 public:
  using ConnectionBase::ConnectionBase;

  const models::URIConnection* DatabaseURI() const override;
  std::string DisplayName() const override;
};

}  // namespace qst::databases::mongodb
