// RabbitMQ deployments: the "amqps" section, labelled "AMQPS".
#pragma once

#include <string>

#include "plugin/databases/connections.hpp"

namespace qst::databases::rabbitmq {

class Connection : public ConnectionBase {
 public:
  using ConnectionBase::ConnectionBase;

  const models::URIConnection* DatabaseURI() const override;
  std::string DisplayName() const override;
};

}  // namespace qst::databases::rabbitmq
