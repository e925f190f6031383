#include "plugin/utils/print_as_json.hpp"

#include <exception>
#include <string>

namespace qst {

void PrintAsJSON(kit::terminal::UI& ui, const kit::json::Value& value) {
  std::string text;
  try {
    text = kit::json::Write(value, 1);
  } catch (const std::exception&) {
    text.clear();
  }
  ui.Say(text);
}

}  // namespace qst
