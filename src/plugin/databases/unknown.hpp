// Deployment types without an adapter of their own: only the HTTPS and
// command-line sections (the record's "unknown" member is not read).
#pragma once

#include <string>

#include "plugin/databases/connections.hpp"

namespace qst::databases::unknown {

class Connection : public ConnectionBase {
 public:
  using ConnectionBase::ConnectionBase;

  std::string DisplayName() const override;
};

}  // namespace qst::databases::unknown
