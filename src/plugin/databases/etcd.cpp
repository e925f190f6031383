/*
 * Reads the record's GRPC section as etcd's own URI section, labelled "GRPC"; nullptr when it is
 * absent.
 */
#include "plugin/databases/etcd.hpp"

namespace qst::databases::etcd {

const models::URIConnection* Connection::DatabaseURI() const {
  const auto& section = Record().GRPCConnection;
  return section ? &*section : nullptr;
}

std::string Connection::DisplayName() const {
  return "GRPC";
}

}  // namespace qst::databases::etcd
