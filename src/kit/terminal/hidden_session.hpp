// The terminal state of a hidden read: echo off while it lasts, and signals
// that would leave the terminal that way handled so that it never is.
#pragma once

#include <signal.h>
#include <termios.h>

#include <array>
#include <vector>

#include "kit/core/result.hpp"

namespace kit::terminal {

// What the signals that came during a hidden read ask for.
enum class SignalOutcome {
  None,    // nothing came
  End,     // a signal that ends the process: the mode is restored, end now
  Resumed  // the process was stopped (Ctrl-Z) and continued: echo is off again
};

// While started: echo off on the terminal `fd`; signals that end the process
// and the stop and continue signals are noted on a pipe (signalFd) for the
// reader to handle with Handle; faults (a crash) restore the mode at once and
// end the process as they would have. Signals the process ignored stay ignored.
class HiddenReadSession {
 public:
  HiddenReadSession(int fd, const termios& saved);
  HiddenReadSession(const HiddenReadSession&) = delete;
  HiddenReadSession& operator=(const HiddenReadSession&) = delete;
  ~HiddenReadSession();

  kit::Status Start();
  // Readable when a signal has come.
  int SignalFd() const { return pipe_[0]; }
  // Handles the signals that have come. On Ctrl-Z: restores the mode, stops
  // the process, and once it is continued turns echo off again (Resumed).
  SignalOutcome Handle();
  // Restores the mode and the signal handling.
  void Stop();

 private:
  struct Watched {
    int signo;
    struct sigaction previous;
  };
  kit::Status echoOff();
  void restoreMode();
  void watch(int signo, void (*handler)(int));

  int fd_;
  termios saved_;
  std::array<int, 2> pipe_ = {-1, -1};
  std::vector<Watched> watched_;
  bool modeChanged_ = false;
};

}  // namespace kit::terminal
