/*
 * Reads a setting from the first of its names whose value is not empty, and assigns a value to
 * every name through the caller's setter.
 */
#include "kit/configuration/env.hpp"

namespace kit::configuration {

std::string Env::Get(const Environment& env) const {
  for (const auto& name : names) {
    std::string value = env.Variable(name);
    if (!value.empty()) return value;
  }
  return "";
}

Status Env::Set(std::string_view value, const Setter& setVariable) const {
  for (const auto& name : names) KIT_TRY(setVariable(name, value));
  return {};
}

}  // namespace kit::configuration
