// Elasticsearch deployments: no database-specific section; they are reached
// over the HTTPS section.
#pragma once

#include <string>

#include "plugin/databases/connections.hpp"

namespace qst::databases::elasticsearch {

class Connection : public ConnectionBase {
 public:
  using ConnectionBase::ConnectionBase;

  std::string DisplayName() const override;
};

}  // namespace qst::databases::elasticsearch
