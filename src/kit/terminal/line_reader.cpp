#include "kit/terminal/line_reader.hpp"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <istream>

#include "kit/core/environment.hpp"

namespace kit::terminal {
namespace {

constexpr std::string_view kEndOfInput = "EOF";

// Length of the white-space character at text[i] (UTF-8), 0 when there is none.
std::size_t spaceAt(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) {
    return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
  };
  switch (byte(0)) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
      return 1;
    case 0xC2:  // U+0085, U+00A0
      return byte(1) == 0x85 || byte(1) == 0xA0 ? 2 : 0;
    case 0xE1:  // U+1680
      return byte(1) == 0x9A && byte(2) == 0x80 ? 3 : 0;
    case 0xE2:  // U+2000..U+200A, U+2028, U+2029, U+202F, U+205F
      if (byte(1) == 0x80) {
        const unsigned third = byte(2);
        return (third >= 0x80 && third <= 0x8A) || third == 0xA8 || third == 0xA9 || third == 0xAF
                   ? 3
                   : 0;
      }
      return byte(1) == 0x81 && byte(2) == 0x9F ? 3 : 0;
    case 0xE3:  // U+3000
      return byte(1) == 0x80 && byte(2) == 0x80 ? 3 : 0;
    default:
      return 0;
  }
}

// Whether a white-space character ends exactly at text[end - 1]; its length.
std::size_t spaceBefore(std::string_view text, std::size_t end) {
  for (std::size_t length = 1; length <= 3 && length <= end; ++length) {
    if (spaceAt(text, end - length) == length) return length;
  }
  return 0;
}

std::string errnoText(int error) {
  return std::strerror(error);
}

// Self-pipe written by the signal handler, read by the line reader.
std::atomic<int> signalPipeWrite{-1};

extern "C" void notifySignal(int signo) {
  const int savedErrno = errno;
  const int fd = signalPipeWrite.load();
  if (fd >= 0) {
    const auto byte = static_cast<unsigned char>(signo);
    [[maybe_unused]] auto written = ::write(fd, &byte, 1);
  }
  errno = savedErrno;
}

constexpr std::array<int, 3> kWatchedSignals = {SIGINT, SIGTERM, SIGHUP};

// While alive: echo off on the terminal, and interrupt, termination and
// hang-up signals reported through a pipe instead of ending the process.
class HiddenReadSession {
 public:
  HiddenReadSession(int fd, const termios& saved) : fd_(fd), saved_(saved) {}
  HiddenReadSession(const HiddenReadSession&) = delete;
  HiddenReadSession& operator=(const HiddenReadSession&) = delete;
  ~HiddenReadSession() { stop(); }

  kit::Status start() {
    if (::pipe2(pipe_.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
      return kit::Fail(errnoText(errno), kit::Error::Kind::Io);
    }
    signalPipeWrite.store(pipe_[1]);
    struct sigaction action {};
    action.sa_handler = notifySignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a blocked poll returns at once
    for (std::size_t i = 0; i < kWatchedSignals.size(); ++i) {
      ::sigaction(kWatchedSignals[i], &action, &previous_[i]);
    }
    handlersInstalled_ = true;

    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ICANON | ISIG;
    if (::tcsetattr(fd_, TCSANOW, &quiet) != 0) {
      return kit::Fail(errnoText(errno), kit::Error::Kind::Io);
    }
    modeChanged_ = true;
    return {};
  }

  int signalFd() const { return pipe_[0]; }

  // Whether a watched signal has arrived (consumes the notification).
  bool signalled() const {
    unsigned char byte = 0;
    return pipe_[0] >= 0 && ::read(pipe_[0], &byte, 1) == 1;
  }

  void stop() {
    if (modeChanged_) {
      ::tcsetattr(fd_, TCSANOW, &saved_);
      modeChanged_ = false;
    }
    if (handlersInstalled_) {
      for (std::size_t i = 0; i < kWatchedSignals.size(); ++i) {
        ::sigaction(kWatchedSignals[i], &previous_[i], nullptr);
      }
      handlersInstalled_ = false;
    }
    signalPipeWrite.store(-1);
    for (int& end : pipe_) {
      if (end >= 0) ::close(end);
      end = -1;
    }
  }

 private:
  int fd_;
  termios saved_;
  std::array<int, 2> pipe_ = {-1, -1};
  std::array<struct sigaction, kWatchedSignals.size()> previous_{};
  bool handlersInstalled_ = false;
  bool modeChanged_ = false;
};

[[noreturn]] void endInterrupted(HiddenReadSession& session, kit::Environment& env) {
  session.stop();
  env.exit(2);
  std::_Exit(2);  // in case an environment's exit returns
}

}  // namespace

std::string TrimSpace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t length = spaceAt(text, begin);
    if (length == 0) break;
    begin += length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t length = spaceBefore(text, end);
    if (length == 0 || end - length < begin) break;
    end -= length;
  }
  return std::string(text.substr(begin, end - begin));
}

kit::Result<std::string> ReadPlainLine(std::istream& in) {
  std::string line;
  char byte = 0;
  for (;;) {
    if (!in.get(byte)) {
      if (in.eof()) return kit::Fail(std::string(kEndOfInput), kit::Error::Kind::Io);
      return kit::Fail("read error", kit::Error::Kind::Io);
    }
    if (byte == '\n') break;
    line += byte;
  }
  return TrimSpace(line);
}

kit::Result<std::string> ReadHiddenLine(kit::Environment& env) {
  const int fd = env.inFd();
  termios saved{};
  if (::tcgetattr(fd, &saved) != 0) return kit::Fail(errnoText(errno), kit::Error::Kind::Io);

  HiddenReadSession session(fd, saved);
  if (auto started = session.start(); !started) return kit::Fail(started.error());

  auto readLine = [&]() -> kit::Result<std::string> {
    std::string line;
    for (;;) {
      if (session.signalled()) endInterrupted(session, env);
      std::array<pollfd, 2> watched = {pollfd{fd, POLLIN, 0},
                                       pollfd{session.signalFd(), POLLIN, 0}};
      if (::poll(watched.data(), watched.size(), -1) < 0) {
        if (errno == EINTR) continue;
        return kit::Fail(errnoText(errno), kit::Error::Kind::Io);
      }
      if (watched[1].revents != 0 || watched[0].revents == 0) continue;
      char byte = 0;
      const ssize_t count = ::read(fd, &byte, 1);
      if (count < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return kit::Fail(errnoText(errno), kit::Error::Kind::Io);
      }
      if (count == 0) {
        if (line.empty()) return kit::Fail(std::string(kEndOfInput), kit::Error::Kind::Io);
        return line;
      }
      if (byte == '\n') return line;
      if (byte != '\r') line += byte;
    }
  };
  auto result = readLine();
  // A signal that came while the read was ending still counts as an interrupt.
  if (session.signalled()) endInterrupted(session, env);
  session.stop();
  return result;
}

}  // namespace kit::terminal
