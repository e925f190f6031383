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
  ui.Document(text);
}

void PrintAsJSONArray(kit::terminal::UI& ui, std::size_t count,
                      const std::function<void(std::string&, std::size_t)>& element) {
  if (count == 0) {
    ui.Document("null");
    return;
  }
  constexpr std::size_t kChunk = 64 << 10;
  std::ostream& out = ui.DocumentWriter();
  std::string text = "[";
  for (std::size_t i = 0; i < count; ++i) {
    text += i > 0 ? ",\n " : "\n ";
    element(text, i);
    if (text.size() >= kChunk) {
      out << text;
      text.clear();
    }
  }
  text += "\n]\n";
  out << text;
  out.flush();
}

}  // namespace qst
