// Text from outside (service answers, files) made safe for the terminal: a
// name or message must not retitle the window, write the clipboard, hide text
// or move the cursor.
#pragma once

#include <string>
#include <string_view>

namespace kit::terminal {

// The text with every C0 control character other than tab and line feed, DEL
// and every C1 control character (U+0080 to U+009F) written as a visible
// escape: ESC becomes the six characters \u001b. While colour is on, the
// plug-in's own colour sequences (ESC "[0m", and ESC "[1;<code>m" or
// ESC "[<code>m" with one of the UI's colour codes) are kept as they are.
std::string Visible(std::string_view text);

// Whether Visible would change the text.
bool NeedsVisibleEscapes(std::string_view text);

}  // namespace kit::terminal
