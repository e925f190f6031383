#include "plugin/i18n/i18n.hpp"

namespace qst::i18n {

void Init(std::string_view, const kit::Environment&) {}

std::string T(std::string_view id) {
  return std::string(id);
}

}  // namespace qst::i18n
