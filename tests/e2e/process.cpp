/*
 * Runs one child through posix_spawn, with three close-on-exec pipes wired to its standard
 * streams. A poll loop then writes the input and reads both outputs until both outputs reach end
 * of file or the deadline passes. Afterwards the child is reaped and its wait status becomes the
 * exit code, or 128 plus the signal number. Pipe and spawn failures come back as status 127 with
 * the reason in err, not as exceptions.
 */
#include "e2e/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace e2e {

namespace {

// Both ends carry O_CLOEXEC, so the child keeps only the copies dup2 places on 0, 1 and 2. No
// stray write end stays open in another process to hold back end of file.
struct Pipe {
  int read = -1;
  int write = -1;
  bool open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read = fds[0];
    write = fds[1];
    return true;
  }
};

// Resetting to -1 makes repeated calls harmless, and lets the loop below tell an open end by its
// sign.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

ProcessResult RunProcess(const ProcessOptions& options) {
  // A child that exits before reading its input must not kill the test.
  ::signal(SIGPIPE, SIG_IGN);
  ProcessResult result;
  Pipe in, out, err;
  if (!in.open() || !out.open() || !err.open()) {
    result.status = 127;
    result.err = std::string("pipe: ") + std::strerror(errno);
    return result;
  }

  // The dup2 actions run in the child before exec. The directory change uses the non-portable
  // addchdir_np extension.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.read, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write, 1);
  posix_spawn_file_actions_adddup2(&actions, err.write, 2);
  if (!options.workingDirectory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
  }

  std::vector<std::string> argvStrings{options.program};
  argvStrings.insert(argvStrings.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  // The pointers point into argvStrings and envStrings, so both vectors must stay alive until
  // posix_spawn returns.
  for (auto& arg : argvStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings;
  // Only the given variables are passed, so an empty map starts the child with no environment at
  // all.
  for (const auto& [name, value] : options.env) envStrings.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& entry : envStrings) envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  const int rc =
      ::posix_spawn(&pid, options.program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its copies of the child's ends at once; otherwise out.read and err.read
  // would never see end of file after the child exits.
  closeFd(in.read);
  closeFd(out.write);
  closeFd(err.write);
  if (rc != 0) {
    closeFd(in.write);
    closeFd(out.read);
    closeFd(err.read);
    result.status = 127;
    result.err = options.program + ": " + std::strerror(rc);
    return result;
  }

  // Feed standard input and drain both outputs together, so that a child
  // blocked on a full pipe never stalls the test.
  std::size_t written = 0;
  // Empty input closes standard input at once, so a reading child sees end of file. Otherwise the
  // write end becomes non-blocking, so a large write into a full pipe returns a partial count
  // instead of blocking while the outputs fill.
  if (options.input.empty()) closeFd(in.write);
  if (in.write >= 0) ::fcntl(in.write, F_SETFL, ::fcntl(in.write, F_GETFL) | O_NONBLOCK);
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  char buffer[65536];
  while (out.read >= 0 || err.read >= 0) {
    std::vector<pollfd> fds;
    if (in.write >= 0) fds.push_back({in.write, POLLOUT, 0});
    if (out.read >= 0) fds.push_back({out.read, POLLIN, 0});
    if (err.read >= 0) fds.push_back({err.read, POLLIN, 0});
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // At the deadline the child is killed and the loop is left without reading more, so waitpid
    // below reports 128 + 9.
    if (left.count() <= 0) {
      result.timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    for (const auto& fd : fds) {
      if (fd.revents == 0) continue;
      // Writing resumes from `written`. The end is closed once all input is out, or on an error
      // other than EAGAIN and EINTR, which are simply retried on the next round.
      if (fd.fd == in.write) {
        const auto n =
            ::write(in.write, options.input.data() + written, options.input.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        const bool again = n < 0 && (errno == EAGAIN || errno == EINTR);
        if ((n < 0 && !again) || written == options.input.size()) closeFd(in.write);
        continue;
      }
      const auto n = ::read(fd.fd, buffer, sizeof buffer);
      if (n > 0) {
        (fd.fd == out.read ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // Zero bytes means end of file. Any error other than EINTR also closes the stream, and the
        // loop ends once both outputs are closed.
        closeFd(fd.fd == out.read ? out.read : err.read);
      }
    }
  }
  closeFd(in.write);
  closeFd(out.read);
  closeFd(err.read);

  int status = 0;
  // Retrying on EINTR keeps an interrupt from leaving the child unreaped, including after the
  // SIGKILL above.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.status = 128 + WTERMSIG(status);
  return result;
}

}  // namespace e2e
