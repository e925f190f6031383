// Reading one answer line for a prompt: a plain line from any stream, or a line
// typed on the terminal with echo switched off.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "kit/core/result.hpp"

namespace kit {
class Environment;
}

namespace kit::terminal {

inline constexpr std::string_view kStandardInputName = "/dev/stdin";

// Reads bytes up to a line feed (not kept) and returns them with leading and
// trailing white space (ASCII and Unicode spaces) removed. Reaching the end of
// the stream before the line feed is an error ("EOF"), even after some bytes;
// a failed read is "read <name>: " and the system's reason ("read /dev/stdin:
// bad file descriptor").
kit::Result<std::string> ReadPlainLine(std::istream& in,
                                       std::string_view name = kStandardInputName);

// The text with leading and trailing white space removed.
std::string TrimSpace(std::string_view text);

// Reads one line from the terminal on env.InFd() with echo off. The line ends at
// a line feed; carriage returns are dropped; end of input ends the line when
// something was typed and is an error ("EOF") otherwise. The bytes come back as
// typed, untrimmed. The terminal mode is restored afterwards. A signal during
// the read that would end the process (interrupt, quit, termination, hang-up,
// user signals, alarms, a closed pipe...) restores the terminal mode and ends
// the read with an error shown as Interrupted (the run ends with status 2); a
// fault restores the mode and ends the process as the fault would. Ctrl-Z restores the mode and
// stops the process; when it continues, echo goes off again and `onResume` runs (to show the
// question once more).
kit::Result<std::string> ReadHiddenLine(kit::Environment& env,
                                        const std::function<void()>& onResume = {});

}  // namespace kit::terminal
