#include "kit/i18n/i18n.hpp"

namespace kit::i18n {

std::string T(std::string_view id) {
  return std::string(id);
}

std::string T(std::string_view id, const std::map<std::string, std::string>& args) {
  std::string text(id);
  for (const auto& [name, value] : args) {
    const std::string placeholder = "{{." + name + "}}";
    for (auto pos = text.find(placeholder); pos != std::string::npos;
         pos = text.find(placeholder, pos + value.size())) {
      text.replace(pos, placeholder.size(), value);
    }
  }
  return text;
}

void SetLocale(std::string_view) {}

}  // namespace kit::i18n
