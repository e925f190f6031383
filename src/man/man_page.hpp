// The manual page quillstone(1), written in roff from the rows of the command
// table, so the page lists exactly the commands, short names, usage lines and
// flags that the program itself registers.
#pragma once

#include <string>
#include <vector>

#include "kit/plugin/metadata.hpp"
#include "plugin/core/command.hpp"

namespace qst::man {

// `text` made safe as roff body text: backslashes shown literally, hyphens
// as real minus signs (so names can be pasted into a shell), and a leading
// "." or "'" kept from being read as a request.
std::string Escape(const std::string& text);

// The whole page for the commands in table order.
std::string RenderManPage(const std::vector<qst::Metadata>& commands, kit::VersionType version);

}  // namespace qst::man
