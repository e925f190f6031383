// Colour state helpers for tests: colour is process-wide, so each test sets
// the state it needs and puts the previous one back.
#pragma once

#include <string>

#include "kit/core/fake_environment.hpp"
#include "kit/terminal/color.hpp"

namespace kit::terminal {

class ScopedColorSetting {
 public:
  ScopedColorSetting() : setting_(ColorSetting()), active_(ColorsActive()) {}
  ~ScopedColorSetting() {
    SetColorSetting(setting_);
    FakeEnvironment env;
    env.variables["NORVALECLOUD_COLOR"] = active_ ? "true" : "false";
    InitColorSupport(env);
  }

 private:
  std::string setting_;
  bool active_;
};

class ScopedColors : public ScopedColorSetting {
 public:
  explicit ScopedColors(bool on) {
    FakeEnvironment env;
    env.variables["NORVALECLOUD_COLOR"] = on ? "true" : "false";
    InitColorSupport(env);
  }
};

}  // namespace kit::terminal
