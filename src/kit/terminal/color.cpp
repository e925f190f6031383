/*
 * Keeps the process-wide colour state: the host's setting string, and an atomic flag that the
 * colouring functions read on every call. The flag starts off and only InitColorSupport sets it,
 * from ColorsEnabled, so until that call Colorize and ColorizeBold return the text unchanged. A
 * later SetColorSetting changes nothing until InitColorSupport runs again.
 */
#include "kit/terminal/color.hpp"

#include <atomic>

#include <re2/re2.h>

#include "kit/core/environment.hpp"

namespace kit::terminal {
namespace {

std::string& colorSetting() {
  static std::string setting;
  return setting;
}

std::atomic<bool> colorsOn{false};

// Builds ESC, the prefix, the code and "m", then the text and a reset: Colorize("ok", 32) gives
// ESC "[32mok" ESC "[0m".
std::string sgr(std::string_view prefix, std::string_view text, Color color) {
  std::string out;
  out.reserve(text.size() + 16);
  out += '\x1b';
  out += prefix;
  out += std::to_string(color);
  out += 'm';
  out += text;
  out += "\x1b[0m";
  return out;
}

// The first non-empty value of the colour environment pair.
std::string colorEnvironmentValue(const kit::Environment& env) {
  for (const char* name : {"NORVALECLOUD_COLOR", "STRATOS_COLOR"}) {
    std::string value = env.Variable(name);
    if (!value.empty()) return value;
  }
  return "";
}

}  // namespace

std::string ColorizeBold(std::string_view text, Color color) {
  if (!colorsOn.load(std::memory_order_relaxed)) return std::string(text);
  return sgr("[1;", text, color);
}

std::string Colorize(std::string_view text, Color color) {
  if (!colorsOn.load(std::memory_order_relaxed)) return std::string(text);
  return sgr("[", text, color);
}

std::string Decolorize(std::string_view text) {
  // Text without any ESC byte is returned without running the regular expression.
  if (text.find('\x1b') == std::string_view::npos) return std::string(text);
  static const RE2 colorSequence(R"(\x1B\[([0-9]{1,2}(;[0-9]{1,2})?)?[m|K])");
  std::string out(text);
  RE2::GlobalReplace(&out, colorSequence, "");
  return out;
}

void SetColorSetting(std::string setting) {
  colorSetting() = std::move(setting);
}

const std::string& ColorSetting() {
  return colorSetting();
}

bool ColorsEnabled(const kit::Environment& env) {
  const std::string environmentValue = colorEnvironmentValue(env);
  const std::string& setting = colorSetting();
  // Precedence: the environment pair saying "false" always switches colour off. The setting
  // "false" switches it off unless the pair says "true".
  const bool switchedOff =
      environmentValue == "false" || (setting == "false" && environmentValue != "true");
  if (switchedOff) return false;
  if (environmentValue == "true") return true;
  // The common conventions for "no colour here", which only the host's own
  // colour variable overrides.
  if (!env.Variable("NO_COLOR").empty() || env.Variable("TERM") == "dumb") return false;
  // The setting "true" turns colour on even when standard output is not a terminal, but only after
  // the NO_COLOR and TERM checks have passed.
  return setting == "true" || env.IsTerminal(kit::StdStream::Out);
}

void InitColorSupport(const kit::Environment& env) {
  colorsOn.store(ColorsEnabled(env), std::memory_order_relaxed);
}

bool ColorsActive() {
  return colorsOn.load(std::memory_order_relaxed);
}

}  // namespace kit::terminal
