/*
 * Gives Elasticsearch connections an empty label for their own section.
 */
#include "plugin/databases/elasticsearch.hpp"

namespace qst::databases::elasticsearch {

std::string Connection::DisplayName() const {
  return "";
}

}  // namespace qst::databases::elasticsearch
