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

void PrintAsJSONArray(kit::terminal::UI& ui, std::size_t count,
                      const std::function<kit::json::Value(std::size_t)>& element) {
  if (count == 0) {
    ui.Say("null");
    return;
  }
  std::ostream& out = ui.Writer();
  out << '[';
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out << ',';
    out << "\n " << kit::json::Write(element(i), 1, 1);
  }
  out << "\n]\n";
  out.flush();
}

}  // namespace qst
