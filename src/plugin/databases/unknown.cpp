/*
 * Labels the own section "URI" for deployment types without another adapter.
 */
#include "plugin/databases/unknown.hpp"

namespace qst::databases::unknown {

std::string Connection::DisplayName() const {
  return "URI";
}

}  // namespace qst::databases::unknown
