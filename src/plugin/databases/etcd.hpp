// etcd deployments: the "grpc" section, labelled "GRPC".
#pragma once

#include <string>

#include "plugin/databases/connections.hpp"

namespace qst::databases::etcd {

class Connection : public ConnectionBase {
 public:
  using ConnectionBase::ConnectionBase;

  const models::URIConnection* DatabaseURI() const override;
  std::string DisplayName() const override;
};

}  // namespace qst::databases::etcd
