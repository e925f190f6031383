/*
 * Reads the AMQPS section's embedded URI members as RabbitMQ's own section, labelled "AMQPS";
 * nullptr when the section or its URI part is absent.
 */
#include "plugin/databases/rabbitmq.hpp"

namespace qst::databases::rabbitmq {

const models::URIConnection* Connection::DatabaseURI() const {
  const auto& section = Record().AMQPSConnection;
  if (!section || !section->URIConnection) return nullptr;
  return &*section->URIConnection;
}

std::string Connection::DisplayName() const {
  return "AMQPS";
}

}  // namespace qst::databases::rabbitmq
