// What scripts and impatient users rely on, against the service simulator:
// JSON runs that keep standard output for the document alone, waits that
// survive a service's hiccups and end cleanly (given up, bounded, interrupted),
// and failures that say what to do next.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <regex>
#include <thread>

#include "e2e/sim_fixture.hpp"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Printed on standard error whenever a wait ends before the task does, followed by the task's ID.
const std::string kFollowUp =
    "The task may still be running. To follow it, run: norvalecloud qst task-show ";
// Advice added after the message of a 401 answer.
const std::string kLogInAgain = "Log in again with 'norvalecloud login'.";

// The data-service path of a deployment, with its CRN escaped as one segment.
std::string deploymentPath(const e2e::Sim& sim, const std::string& name) {
  return "/v4/norvale/deployments/" + e2e::PathEscape(sim.Crn(name));
}

// The ID of the task a change command started, from its task table.
std::string startedTaskID(const std::string& out) {
  // The ID row pads "ID" to the 19-character key column ("Progress Percentage") plus the 3-space
  // separator: 19 + 3 - 2 = 20 spaces. The optional \r matches terminal output, where each newline
  // arrives as \r\n.
  std::smatch id;
  std::regex_search(out, id, std::regex("\nID {20}(crn:\\S+:task:[0-9a-f-]+) {3}\r?\n"));
  // A marker instead of an empty string, so a missing ID makes the later comparisons fail visibly.
  return id.size() > 1 ? id[1].str() : "<no task id>";
}

// A run with more time than the usual bound, for waits that take a while.
e2e::ProcessResult runLong(const e2e::Sandbox& sandbox, const std::vector<std::string>& args) {
  // Mirrors a sandbox run with the sandbox's environment and its home as working directory,
  // changing only the time bound.
  e2e::ProcessOptions options;
  options.program = e2e::QuillstoneBinary();
  options.args = args;
  options.env = sandbox.env;
  options.workingDirectory = sandbox.Home().string();
  options.timeout = std::chrono::seconds(150);
  return e2e::RunProcess(options);
}

TEST(SimScripts, JsonRunsKeepStandardOutputForTheDocument) {
  e2e::Sim sim;
  e2e::SimSandbox sandbox(sim);
  const std::string postgres = deploymentPath(sim, "demo-postgres");
  const std::string backupID = json::parse(sim.Get(postgres + "/backups").body)["backups"][0]["id"];
  const std::string taskID = json::parse(sim.Get(postgres + "/tasks").body)["tasks"][0]["id"];
  // Every command, in table order, with arguments that work against the simulator.
  const struct {
    std::vector<std::string> args;
    // Marks a command that calls only the inventory, which the data-service fault below does not
    // reach.
    bool inventoryOnly = false;
  } runs[] = {
      {{"backup-show", backupID, "-j"}},
      {{"deployment-backup-now", "demo-postgres", "--json"}},
      {{"deployment-backups-list", "demo-postgres", "--json"}},
      {{"deployables-groups-show", "mongodb", "--json"}},
      {{"deployables-show", "--json"}},
      {{"deployment-about", "demo-postgres", "--json"}},
      {{"deployment-cacert", "demo-postgres", "--json"}},
      {{"deployment-connections", "demo-postgres", "--json"}},
      {{"deployment-groups-set", "demo-postgres", "member", "--cpu", "8", "--json"}},
      {{"deployment-groups", "demo-postgres", "--json"}},
      {{"deployment-tasks-list", "demo-postgres", "--json"}},
      {{"deployment-user-create", "demo-postgres", "carol", "password123", "--json"}},
      {{"deployment-user-delete", "demo-postgres", "carol", "--json"}},
      {{"deployment-user-password", "demo-postgres", "admin", "password456", "--json"}},
      {{"deployment-whitelist-add", "demo-postgres", "192.0.2.0/28", "CI", "--json"}},
      {{"deployment-whitelist-delete", "demo-postgres", "198.51.100.7", "--json"}},
      {{"deployment-whitelist-list", "demo-postgres", "--json"}},
      {{"deployment-configuration", "demo-postgres", R"({"max_connections": 250})", "--json"}},
      {{"deployments", "--json"}, true},
      {{"task-show", taskID, "--json"}},
  };
  // Pins the table at twenty runs, so an added command has to be listed here too.
  ASSERT_EQ(std::size(runs), 20u);
  for (const auto& run : runs) {
    const auto label = ::testing::PrintToString(run.args);
    const auto result = sandbox.Run(run.args);
    EXPECT_EQ(result.status, 0) << label << result.out << result.err;
    EXPECT_EQ(result.err, "") << label;
    // accept requires standard output to be exactly one JSON document, with no progress text
    // around it.
    EXPECT_TRUE(json::accept(result.out)) << label << result.out;
  }
  // Every data-service call fails from here on: in each failure style, the
  // message goes to standard error and standard output stays empty.
  sim.Fault({{"route", "/v4/norvale"}, {"count", 1000}, {"status", 500}, {"body", "down"}});
  for (const auto& run : runs) {
    if (run.inventoryOnly) {
      // This fault has no count and is injected again before each inventory-only run, so that run
      // also fails with 500.
      sim.Fault({{"route", "/v1/resource_instances"}, {"status", 500}, {"body", "down"}});
    }
    const auto label = ::testing::PrintToString(run.args);
    const auto result = sandbox.Run(run.args);
    EXPECT_EQ(result.status, 1) << label;
    EXPECT_EQ(result.out, "") << label;
    EXPECT_NE(result.err.find("Status code: 500"), std::string::npos) << label << result.err;
  }
}

// A change command against a simulator whose tasks take `taskSeconds`.
class SimWaits : public ::testing::Test {
 protected:
  // With "0", a task ends at its next look.
  explicit SimWaits(const std::string& taskSeconds = "0")
      : sim({"--task-seconds", taskSeconds}), sandbox(sim) {}
  // Injects `count` answers on the task-polling route.
  void faultPolls(int count, int status, const std::string& body) {
    sim.Fault(
        {{"route", "/v4/norvale/tasks"}, {"count", count}, {"status", status}, {"body", body}});
  }
  e2e::Sim sim;
  e2e::SimSandbox sandbox;
};

TEST_F(SimWaits, AWaitSurvivesThreeUnavailablePolls) {
  // Three 503 answers and then the real task.
  faultPolls(3, 503, "restarting");
  const auto started = Clock::now();
  const auto run = sandbox.Run({"backup-now", "demo-redis"});
  const auto took = Clock::now() - started;
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(run.out.ends_with("Progress Percentage   100   \nOK\n")) << run.out;
  const std::string retry =
      "Could not poll the task (Error response from server. Status code: 503; message: "
      "restarting); trying again in ";
  // The pauses double from one second: 1 + 2 + 4 = 7 seconds, plus the one second before the first
  // poll, gives the lower bound below.
  EXPECT_EQ(run.err, retry + "1 seconds\n" + retry + "2 seconds\n" + retry + "4 seconds\n");
  // One second before the first poll, then the pauses.
  EXPECT_GE(took, std::chrono::seconds(8));
}

// Each case ends the wait at its first poll, without a retry: status 1, the failure on standard
// output and the follow-up on standard error.
TEST_F(SimWaits, AWaitEndsWithoutTheTaskAtOnceOrWithAnError) {
  const struct {
    int status;
    std::string body;
    std::string message;
  } cases[] = {
      // An answer without a task.
      {200, "{}", "The service answered without a task (no id and no status)"},
      // A refused token, which no retry mends.
      {401, "token expired",
       "Error response from server. Status code: 401; message: token expired\n" + kLogInAgain},
  };
  for (const auto& c : cases) {
    faultPolls(1, c.status, c.body);
    const auto run = sandbox.Run({"backup-now", "demo-redis"});
    const std::string id = startedTaskID(run.out);
    EXPECT_EQ(run.status, 1) << c.body;
    // The table printed before the wait shows 0 percent, then FAILED, the message and a blank
    // line.
    EXPECT_TRUE(run.out.ends_with("Progress Percentage   0   \nFAILED\n" + c.message + "\n\n"))
        << run.out;
    EXPECT_EQ(run.err, kFollowUp + id + "\n");
  }
}

TEST_F(SimWaits, AServiceThatStaysDownIsGivenUpOnWithinAMinute) {
  // 1000 failures outlast any retrying, so the plug-in has to give up on its own.
  faultPolls(1000, 503, "down");
  const auto started = Clock::now();
  // runLong, because giving up takes between 40 and 90 seconds.
  const auto run = runLong(sandbox, {"user-create", "demo-postgres", "dave", "password123"});
  const auto took = Clock::now() - started;
  const std::string id = startedTaskID(run.out);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(
      run.out.ends_with("FAILED\nError response from server. Status code: 503; message: down\n\n"))
      << run.out;
  // The last retry announces a 20-second pause before the follow-up.
  EXPECT_TRUE(run.err.ends_with("trying again in 20 seconds\n" + kFollowUp + id + "\n")) << run.err;
  EXPECT_GE(took, std::chrono::seconds(40));
  EXPECT_LE(took, std::chrono::seconds(90));
}

TEST_F(SimWaits, ABadWaitTimeoutIsRefusedBeforeAnyRequest) {
  // Clears the simulator's log, so the check below sees only these runs.
  sim.TakeServiceRequests();
  // A non-number, zero, a negative and a fraction.
  for (const std::string value : {"abc", "0", "-1", "2.5"}) {
    sandbox.env["QST_WAIT_TIMEOUT"] = value;
    EXPECT_RUN(sandbox.Run({"backup-now", "demo-redis"}),
               "FAILED\nInvalid QST_WAIT_TIMEOUT \"" + value +
                   "\": give a whole number of seconds above 0, or leave it empty for no limit\n\n",
               "", 1);
  }
  // None of the refused values led to any request.
  EXPECT_EQ(sim.Requests(), std::vector<std::string>{});
  // Empty: no limit.
  sandbox.env["QST_WAIT_TIMEOUT"] = "";
  EXPECT_EQ(sandbox.Run({"backup-now", "demo-redis"}).status, 0);
}

class SimLongTasks : public SimWaits {
 protected:
  // Tasks take 10 seconds, longer than the wait limits set in these tests.
  SimLongTasks() : SimWaits("10") {}
};

TEST_F(SimLongTasks, TheWaitTimeoutEndsAWaitWithTheFollowUpLine) {
  // A 2-second limit ends the wait well before the 10-second task does. The bounds allow 1.9 to 6
  // seconds.
  sandbox.env["QST_WAIT_TIMEOUT"] = "2";
  const auto started = Clock::now();
  const auto run = sandbox.Run({"backup-now", "demo-redis"});
  const auto took = Clock::now() - started;
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(
      run.out.ends_with("FAILED\nThe task did not end within QST_WAIT_TIMEOUT (2 seconds)\n\n"))
      << run.out;
  EXPECT_EQ(run.err, kFollowUp + startedTaskID(run.out) + "\n");
  EXPECT_GE(took, std::chrono::milliseconds(1900));
  EXPECT_LE(took, std::chrono::seconds(6));
}

// A run of the plug-in on a pseudo-terminal of its own, interrupted by a
// typed Ctrl-C once `ready` says the wait is under way.
struct InterruptedRun {
  // Whatever the terminal showed, with newlines as \r\n.
  std::string output;  // standard output and error as the terminal showed them
  // True only for a normal exit, not for death by a signal.
  bool exited = false;
  // The exit code, 128 plus the signal number after a signal, or -1 if the child was never reaped
  // in the loop.
  int status = -1;
  // Whether the terminal's input, output and local mode flags are the same after the run as
  // before.
  bool modeKept = false;
};

InterruptedRun runAndInterrupt(const e2e::Sandbox& sandbox, const std::vector<std::string>& args,
                               const std::function<bool()>& ready) {
  InterruptedRun result;
  int master = -1, slave = -1;
  // Without a pseudo-terminal, the default result is returned with exited false and status -1.
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return result;
  // Read from the slave side before the run, so the mode the plug-in leaves behind can be
  // compared.
  termios before{};
  ::tcgetattr(slave, &before);
  // argv and envp are built before fork, so the child only has to call execve. The string vectors
  // own the storage the pointer vectors point into.
  std::vector<std::string> argvStrings{e2e::QuillstoneBinary()};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : argvStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings;
  for (const auto& [name, value] : sandbox.env) envStrings.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& entry : envStrings) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string home = sandbox.Home().string();

  const pid_t pid = ::fork();
  if (pid == 0) {
    // A session of its own with the terminal as its controlling terminal, so
    // a typed Ctrl-C reaches it as a terminal's interrupt does.
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    // The terminal becomes standard input, output and error.
    for (int fd = 0; fd < 3; ++fd) ::dup2(slave, fd);
    ::close(master);
    // Exit codes 126 and 127 tell a failed chdir from a failed execve.
    if (::chdir(home.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  // Each pass waits up to 50 ms for output, then checks `ready` and whether the child has exited,
  // for at most 60 seconds.
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  bool interrupted = false;
  int status = 0;
  char buffer[4096];
  while (Clock::now() < deadline) {
    pollfd watched{master, POLLIN, 0};
    if (::poll(&watched, 1, 50) > 0) {
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n > 0) result.output.append(buffer, static_cast<std::size_t>(n));
    }
    if (!interrupted && ready()) {
      // Sends the interrupt character once; the terminal's line discipline turns it into SIGINT
      // for the foreground process group. A failed write is tried again on the next pass.
      interrupted = ::write(master, "\x03", 1) == 1;
    }
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      result.exited = WIFEXITED(status);
      result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
  }
  // A child still running at the deadline is killed and reaped.
  if (result.status < 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  // What the child wrote last.
  for (pollfd watched{master, POLLIN, 0}; ::poll(&watched, 1, 100) > 0;) {
    // Drains output still buffered in the terminal after the child exited.
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  termios after{};
  ::tcgetattr(slave, &after);
  // Only these three flag sets are compared; c_cflag is not.
  result.modeKept = before.c_iflag == after.c_iflag && before.c_oflag == after.c_oflag &&
                    before.c_lflag == after.c_lflag;
  ::close(master);
  ::close(slave);
  return result;
}

TEST_F(SimLongTasks, CtrlCDuringAWaitSaysHowToFollowTheTaskAndEnds130) {
  sandbox.env["NORVALECLOUD_COLOR"] = "false";
  sim.TakeServiceRequests();
  // True once any task poll appears in the log cleared just above, meaning the wait is under way.
  auto polled = [this] {
    for (const auto& request : sim.Requests()) {
      if (request.starts_with("GET /v4/norvale/tasks/")) return true;
    }
    return false;
  };
  const auto run = runAndInterrupt(sandbox, {"backup-now", "demo-redis"}, polled);
  EXPECT_TRUE(run.exited) << run.output;
  // 130 is the status expected after an interrupt. The output ends with the follow-up and the
  // terminal's \r\n, and shows no FAILED.
  EXPECT_EQ(run.status, 130) << run.output;
  const std::string id = startedTaskID(run.output);
  EXPECT_TRUE(run.output.ends_with(kFollowUp + id + "\r\n")) << run.output;
  EXPECT_EQ(run.output.find("FAILED"), std::string::npos) << run.output;
  EXPECT_TRUE(run.modeKept);
}

TEST(SimLogin, ARefusedTokenSaysToLogInAgainInEveryFailureStyle) {
  e2e::Sim sim;
  e2e::SimSandbox sandbox(sim);
  // The main call of a "printed" command: its message, then the advice.
  sim.Fault({{"route", deploymentPath(sim, "demo-redis")}, {"status", 401}, {"body", "expired"}});
  EXPECT_RUN(
      sandbox.Run({"about", "demo-redis"}),
      "Error response from server. Status code: 401; message: expired\n" + kLogInAgain + "\n", "",
      1);
  // The inventory, whose failures are reported under FAILED.
  sim.Fault({{"route", "/v1/resource_instances"}, {"status", 401}, {"body", "expired"}});
  EXPECT_RUN(sandbox.Run({"about", "demo-redis"}),
             "FAILED\nError response from server. Status code: 401; message: expired\n" +
                 kLogInAgain + "\n\n",
             "", 1);
  // With JSON, all of it on standard error.
  sim.Fault({{"route", "/v1/resource_instances"}, {"status", 401}, {"body", "expired"}});
  EXPECT_RUN(sandbox.Run({"tasks", "demo-redis", "-j"}), "",
             "FAILED\nError response from server. Status code: 401; message: expired\n" +
                 kLogInAgain + "\n\n",
             1);
}

}  // namespace
