#include "kit/terminal/line_reader.hpp"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <istream>

#include "kit/core/environment.hpp"
#include "kit/terminal/hidden_session.hpp"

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

// The failed read in the platform's words: "read /dev/stdin: bad file descriptor".
std::string readErrorText(std::string_view name, int error) {
  std::string reason = errnoText(error);
  if (reason.size() > 1 && std::isupper(static_cast<unsigned char>(reason[0])) &&
      std::islower(static_cast<unsigned char>(reason[1]))) {
    reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  }
  return "read " + std::string(name) + ": " + reason;
}

// A signal that would have ended the process ends the read instead; the run
// then ends with the error's status, nothing more shown.
tl::unexpected<kit::Error> interrupted(HiddenReadSession& session) {
  session.Stop();
  return kit::Fail(kit::Error("interrupted", kit::Error::Kind::Interrupted),
                   kit::Error::Shown::Interrupted);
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

kit::Result<std::string> ReadPlainLine(std::istream& in, std::string_view name) {
  std::string line;
  char byte = 0;
  for (;;) {
    errno = 0;
    if (!in.get(byte)) {
      if (in.eof()) return kit::Fail(std::string(kEndOfInput), kit::Error::Kind::Io);
      // The stream keeps no error of its own; the system's is still in errno.
      const int error = errno;
      if (error == 0) return kit::Fail("read " + std::string(name), kit::Error::Kind::Io);
      return kit::Fail(readErrorText(name, error), kit::Error::Kind::Io);
    }
    if (byte == '\n') break;
    line += byte;
  }
  return TrimSpace(line);
}

kit::Result<std::string> ReadHiddenLine(kit::Environment& env,
                                        const std::function<void()>& onResume) {
  const int fd = env.InFd();
  termios saved{};
  if (::tcgetattr(fd, &saved) != 0) return kit::Fail(errnoText(errno), kit::Error::Kind::Io);

  HiddenReadSession session(fd, saved);
  if (auto started = session.Start(); !started) return kit::Fail(started.error());
  // Whether a signal ends the read; after a stop the question is shown again.
  auto signalEnds = [&] {
    switch (session.Handle()) {
      case SignalOutcome::End:
        return true;
      case SignalOutcome::Resumed:
        if (onResume) onResume();
        return false;
      case SignalOutcome::None:
        return false;
    }
    return false;
  };

  auto readLine = [&]() -> kit::Result<std::string> {
    std::string line;
    for (;;) {
      if (signalEnds()) return interrupted(session);
      std::array<pollfd, 2> watched = {pollfd{fd, POLLIN, 0},
                                       pollfd{session.SignalFd(), POLLIN, 0}};
      if (::poll(watched.data(), watched.size(), -1) < 0) {
        if (errno == EINTR) continue;
        return kit::Fail(errnoText(errno), kit::Error::Kind::Io);
      }
      if (watched[1].revents != 0 || watched[0].revents == 0) continue;
      char byte = 0;
      const ssize_t count = ::read(fd, &byte, 1);
      if (count < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return kit::Fail(readErrorText(kStandardInputName, errno), kit::Error::Kind::Io);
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
  // A signal that came while the read was ending still counts.
  if (session.Handle() == SignalOutcome::End) return interrupted(session);
  session.Stop();
  return result;
}

}  // namespace kit::terminal
