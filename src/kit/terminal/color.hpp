// Colour of terminal output: SGR escape sequences around a text when colour is
// on, the text unchanged when it is off. Whether colour is on is decided
// process-wide by InitColorSupport from the host's colour setting, the
// NORVALECLOUD_COLOR/STRATOS_COLOR environment pair, NO_COLOR and TERM=dumb,
// and whether standard output is a terminal.
#pragma once

#include <string>
#include <string_view>

namespace kit {
class Environment;
}

namespace kit::terminal {

// An SGR foreground colour code.
using Color = unsigned;

inline constexpr Color HeaderColor = 39;  // default foreground; bold
inline constexpr Color FailureColor = 31;
inline constexpr Color SuccessColor = 32;
inline constexpr Color EntityNameColor = 36;
inline constexpr Color PromptColor = 36;
inline constexpr Color TableContentHeaderColor = 36;
inline constexpr Color WarningColor = 35;

// ESC "[1;<code>m" text ESC "[0m" when colour is on; the text otherwise.
std::string ColorizeBold(std::string_view text, Color color);
// ESC "[<code>m" text ESC "[0m" when colour is on (no bold); the text otherwise.
std::string Colorize(std::string_view text, Color color);

// The text without its colour sequences: every ESC "[" with an optional
// one- or two-digit code (optionally followed by ";" and one or two digits),
// ended by "m", "|" or "K".
std::string Decolorize(std::string_view text);

// The host's colour setting ("true", "false" or anything else for unset).
void SetColorSetting(std::string setting);
const std::string& ColorSetting();

// The colour decision for the current setting, the environment pair and the
// terminal flag of standard output. A non-empty NO_COLOR or TERM=dumb turns
// colour off unless the environment pair says "true".
bool ColorsEnabled(const kit::Environment& env);

// Makes the colour decision and switches the colouring functions accordingly.
void InitColorSupport(const kit::Environment& env);

// Whether the colouring functions currently add escape sequences.
bool ColorsActive();

}  // namespace kit::terminal
