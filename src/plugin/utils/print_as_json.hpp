// JSON output of a command's record (the --json form).
#pragma once

#include "kit/core/json_writer.hpp"
#include "kit/terminal/ui.hpp"

namespace qst {

// Writes the value as JSON indented by one space per level, as one line of the
// UI (so it ends with a line break). A value that cannot be encoded gives an
// empty line.
void PrintAsJSON(kit::terminal::UI& ui, const kit::json::Value& value);

}  // namespace qst
