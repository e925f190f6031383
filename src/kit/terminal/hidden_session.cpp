#include "kit/terminal/hidden_session.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace kit::terminal {
namespace {

// Shared with the signal handlers, which may use nothing else: the pipe they
// write to, and the terminal and mode a fault restores.
std::atomic<int> signalPipeWrite{-1};
std::atomic<int> faultTerminal{-1};
termios faultMode{};

extern "C" void noteSignal(int signo) {
  const int savedErrno = errno;
  const int fd = signalPipeWrite.load();
  if (fd >= 0) {
    const auto byte = static_cast<unsigned char>(signo);
    [[maybe_unused]] auto written = ::write(fd, &byte, 1);
  }
  errno = savedErrno;
}

// A fault cannot wait for the reader: restore the mode here, then let the
// signal do what it would have done (the handler is reset by SA_RESETHAND and
// the faulting instruction runs again, or the signal is raised once more).
extern "C" void restoreOnFault(int signo) {
  const int fd = faultTerminal.load();
  if (fd >= 0) ::tcsetattr(fd, TCSANOW, &faultMode);
  ::signal(signo, SIG_DFL);
  ::raise(signo);
}

// Signals whose default action ends the process and that arrive from outside
// (the keyboard, kill, timers, a closed pipe, limits).
std::vector<int> endingSignals() {
  std::vector<int> signals = {SIGINT,  SIGQUIT,   SIGTERM, SIGHUP,  SIGUSR1, SIGUSR2, SIGALRM,
                              SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR};
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
  for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) signals.push_back(signo);
  return signals;
}

constexpr std::array<int, 7> kFaultSignals = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL,
                                              SIGABRT, SIGTRAP, SIGSYS};

std::string errnoText(int error) {
  return std::strerror(error);
}

}  // namespace

HiddenReadSession::HiddenReadSession(int fd, const termios& saved) : fd_(fd), saved_(saved) {}

HiddenReadSession::~HiddenReadSession() {
  Stop();
}

void HiddenReadSession::watch(int signo, void (*handler)(int)) {
  struct sigaction previous {};
  if (::sigaction(signo, nullptr, &previous) != 0) return;
  if (previous.sa_handler == SIG_IGN) return;  // ignored before: stays ignored
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // No restart: a blocked poll returns at once. A fault handler runs once.
  action.sa_flags = handler == restoreOnFault ? SA_RESETHAND | SA_NODEFER : 0;
  if (::sigaction(signo, &action, nullptr) == 0) watched_.push_back({signo, previous});
}

kit::Status HiddenReadSession::Start() {
  if (::pipe2(pipe_.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    return kit::Fail(errnoText(errno), kit::Error::Kind::Io);
  }
  signalPipeWrite.store(pipe_[1]);
  faultMode = saved_;
  faultTerminal.store(fd_);
  for (int signo : endingSignals()) watch(signo, noteSignal);
  for (int signo : {SIGTSTP, SIGCONT}) watch(signo, noteSignal);
  for (int signo : kFaultSignals) watch(signo, restoreOnFault);
  return echoOff();
}

kit::Status HiddenReadSession::echoOff() {
  termios quiet = saved_;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  quiet.c_lflag |= ICANON | ISIG;
  if (::tcsetattr(fd_, TCSANOW, &quiet) != 0) {
    return kit::Fail(errnoText(errno), kit::Error::Kind::Io);
  }
  modeChanged_ = true;
  return {};
}

void HiddenReadSession::restoreMode() {
  if (!modeChanged_) return;
  ::tcsetattr(fd_, TCSANOW, &saved_);
  modeChanged_ = false;
}

SignalOutcome HiddenReadSession::Handle() {
  bool resumed = false;
  unsigned char signo = 0;
  while (pipe_[0] >= 0 && ::read(pipe_[0], &signo, 1) == 1) {
    if (signo == SIGCONT) {
      resumed = true;
    } else if (signo == SIGTSTP) {
      // Echo back on while stopped; stop as the signal would have.
      restoreMode();
      struct sigaction stop {
      }, previous{};
      stop.sa_handler = SIG_DFL;
      sigemptyset(&stop.sa_mask);
      ::sigaction(SIGTSTP, &stop, &previous);
      ::raise(SIGTSTP);  // returns once continued (SIGCONT is noted too)
      ::sigaction(SIGTSTP, &previous, nullptr);
      resumed = true;
    } else {
      restoreMode();
      return SignalOutcome::End;
    }
  }
  if (!resumed) return SignalOutcome::None;
  if (!echoOff()) return SignalOutcome::End;
  return SignalOutcome::Resumed;
}

void HiddenReadSession::Stop() {
  restoreMode();
  faultTerminal.store(-1);
  for (auto it = watched_.rbegin(); it != watched_.rend(); ++it) {
    ::sigaction(it->signo, &it->previous, nullptr);
  }
  watched_.clear();
  signalPipeWrite.store(-1);
  for (int& end : pipe_) {
    if (end >= 0) ::close(end);
    end = -1;
  }
}

}  // namespace kit::terminal
