// Reading one answer line for a prompt: a plain line from any stream, or a line
// typed on the terminal with echo switched off.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "kit/core/result.hpp"

namespace kit {
class Environment;
}

namespace kit::terminal {

// Reads bytes up to a line feed (not kept) and returns them with leading and
// trailing white space (ASCII and Unicode spaces) removed. Reaching the end of
// the stream before the line feed is an error ("EOF"), even after some bytes.
kit::Result<std::string> ReadPlainLine(std::istream& in);

// The text with leading and trailing white space removed.
std::string TrimSpace(std::string_view text);

// Reads one line from the terminal on env.inFd() with echo off. The line ends at
// a line feed; carriage returns are dropped; end of input ends the line when
// something was typed and is an error ("EOF") otherwise. The bytes come back as
// typed, untrimmed. The terminal mode is restored afterwards. An interrupt,
// termination or hang-up signal during the read restores the terminal mode and
// ends the process through env.exit(2).
kit::Result<std::string> ReadHiddenLine(kit::Environment& env);

}  // namespace kit::terminal
