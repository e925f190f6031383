// deployment-connections --start with the real database clients: a PostgreSQL
// and a Redis server on loopback, the simulator pointing demo-postgres and
// demo-redis at them and composing the client's command line and environment.
// Skipped only when the server or client programs are not installed.
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>

#include "e2e/sim_fixture.hpp"

namespace {

namespace fs = std::filesystem;

// The first executable `name` on the search path, "" when there is none.
std::string findProgram(const std::string& name, const std::string& path) {
  // Walks the colon-separated entries, including an empty last one after a trailing colon. For
  // PATH "/usr/bin:/bin" and psql it tries /usr/bin/psql, then /bin/psql. An empty entry gives a
  // bare name with no parent and is skipped, not resolved against the working directory.
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find(':', start), path.size());
    const fs::path candidate = fs::path(path.substr(start, end - start)) / name;
    if (!candidate.parent_path().empty() && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate.string();
    }
    start = end + 1;
  }
  return "";
}

// A loopback port that nothing listens on at the moment.
int freePort() {
  // Binding to port 0 lets the kernel pick an unused port, read back with getsockname. The socket
  // is closed before returning, so the server can bind the number afterwards.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("no free port");
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

// True once a TCP connection to loopback at the port succeeds; used as the readiness check for
// Redis.
bool accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// The account servers run as: the test's own, or "nobody" when the test runs
// as root (PostgreSQL refuses to run as root).
struct Account {
  uid_t uid = ::getuid();
  gid_t gid = ::getgid();
};

Account serverAccount() {
  Account account;
  if (account.uid != 0) return account;
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) throw std::runtime_error("no user nobody to run the server as");
  account.uid = nobody->pw_uid;
  account.gid = nobody->pw_gid;
  return account;
}

// Starts the program with the account's identity, its output appended to `log`.
pid_t spawn(const std::vector<std::string>& argv, const Account& account, const fs::path& log) {
  // In the child, exit code 126 marks a failure to open the log or /dev/null or to switch
  // identity. Exit code 127 marks a failed execv, which takes argv[0] as a path without searching
  // PATH.
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int in = ::open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    if (account.uid != ::getuid()) {
      // Supplementary groups and the group are dropped before the user, since after setuid away
      // from root the process could no longer change them.
      if (::setgroups(0, nullptr) != 0 || ::setgid(account.gid) != 0 ||
          ::setuid(account.uid) != 0) {
        ::_exit(126);
      }
    }
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

int wait(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // Gives the exit code, 128 plus the signal number for a signalled process, or -1 when waitpid
  // fails.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool waitUntil(const std::function<bool()>& ready, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // Polls every 100 ms; returns false when the limit passes without `ready` returning true.
  while (std::chrono::steady_clock::now() < end) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// A temporary directory owned by the server's account.
class ServerDir {
 public:
  explicit ServerDir(const Account& account) {
    // mkdtemp replaces the six X characters with a unique suffix and creates the directory. chown
    // then lets a server running as nobody write its data, log and socket there.
    std::string pattern = (fs::temp_directory_path() / "quillstone-db-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    if (::chown(path_.c_str(), account.uid, account.gid) != 0) {
      throw std::runtime_error("chown failed");
    }
  }
  // Removes the whole tree and ignores errors, so the directory also goes when a test returns
  // early on a failed assertion.
  ~ServerDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A running server process, stopped with `signal` at the end.
class Server {
 public:
  Server(pid_t pid, int signal) : pid_(pid), signal_(signal) {}
  // The signal asks the server to stop and the wait reaps it, so the destructor blocks until the
  // process has exited.
  ~Server() {
    ::kill(pid_, signal_);
    wait(pid_);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
  int signal_;
};

// The newest PostgreSQL server installation, "" when none is installed.
fs::path postgresBinDir() {
  fs::path best;
  std::error_code error;
  // Each version directory holding initdb, postgres and pg_isready is a candidate, and the
  // numerically largest name wins. With 15 and 16 installed it returns /usr/lib/postgresql/16/bin,
  // since best.parent_path() is the chosen version directory. A missing /usr/lib/postgresql leaves
  // the loop empty and the result "".
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", error)) {
    const fs::path bin = entry.path() / "bin";
    if (fs::exists(bin / "initdb") && fs::exists(bin / "postgres") &&
        fs::exists(bin / "pg_isready") &&
        (best.empty() ||
         std::stoi(entry.path().filename()) > std::stoi(best.parent_path().filename()))) {
      best = bin;
    }
  }
  return best;
}

std::string logOf(const fs::path& log) {
  return e2e::ReadFile(log);
}

TEST(RealClients, PsqlRunsAQueryThroughDeploymentConnections) {
  const fs::path bin = postgresBinDir();
  if (bin.empty()) GTEST_SKIP() << "PostgreSQL server programs are not installed";
  e2e::Sandbox probe;
  if (findProgram("psql", probe.env["PATH"]).empty()) GTEST_SKIP() << "psql is not installed";

  const Account account = serverAccount();
  ServerDir dir(account);
  const fs::path log = dir.path() / "server.log";
  const std::string password = "pg-e2e-secret";
  {
    // initdb runs under the server account and reads the superuser password from this file, so
    // that account must own it.
    std::ofstream(dir.path() / "pwfile") << password << "\n";
    ASSERT_EQ(::chown((dir.path() / "pwfile").c_str(), account.uid, account.gid), 0);
    ASSERT_EQ(::chown(dir.path().c_str(), account.uid, account.gid), 0);
  }
  // scram-sha-256 authentication makes every connection prove the password, which the refused case
  // below relies on. --no-sync skips flushing the new cluster to disk.
  const int initialized =
      wait(spawn({(bin / "initdb").string(), "-D", (dir.path() / "data").string(), "-U", "postgres",
                  "--auth=scram-sha-256", "--pwfile=" + (dir.path() / "pwfile").string(), "-E",
                  "UTF8", "--locale=C", "--no-sync"},
                 account, log));
  ASSERT_EQ(initialized, 0) << logOf(log);
  const int port = freePort();
  // The server listens on loopback TCP at the chosen port and keeps its Unix socket in the
  // temporary directory; fsync=off trades durability for speed. SIGINT at the end requests
  // PostgreSQL's fast shutdown.
  Server server(spawn({(bin / "postgres").string(), "-D", (dir.path() / "data").string(), "-p",
                       std::to_string(port), "-k", dir.path().string(), "-c",
                       "listen_addresses=127.0.0.1", "-c", "fsync=off"},
                      account, log),
                SIGINT);
  ASSERT_TRUE(waitUntil(
      [&] {
        // pg_isready runs with the test's own identity and its own log; exit 0 means the server
        // accepts connections.
        return wait(spawn({(bin / "pg_isready").string(), "-q", "-h", "127.0.0.1", "-p",
                           std::to_string(port)},
                          Account{}, dir.path() / "ready.log")) == 0;
      },
      std::chrono::seconds(60)))
      << logOf(log);

  // The port, user and database options point demo-postgres at this server.
  e2e::Sim sim({"--task-seconds", "0", "--pg-port", std::to_string(port), "--pg-user", "postgres",
                "--pg-database", "postgres"});
  e2e::SimSandbox sandbox(sim);
  // The expected text is psql's aligned output for select 1, with nothing on standard error.
  EXPECT_RUN(sandbox.Run({"deployment-connections", "demo-postgres", "--start", "--password",
                          password, "--", "-c", "select 1"}),
             " ?column? \n----------\n        1\n(1 row)\n\n", "", 0);

  // The password reaches psql only through the environment the service composed.
  auto refused = sandbox.Run({"cxn", "demo-postgres", "-s", "-p", "wrong", "--", "-c", "select 1"});
  // psql exits 2 when the connection fails; the command prints that status on standard output and
  // itself exits 1.
  EXPECT_EQ(refused.out, "exit status 2\n");
  EXPECT_NE(refused.err.find("password authentication failed for user \"postgres\""),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(refused.status, 1);
}

TEST(RealClients, RedisCliRunsCommandsThroughDeploymentConnections) {
  e2e::Sandbox probe;
  const std::string redisServer = findProgram("redis-server", probe.env["PATH"]);
  if (redisServer.empty()) GTEST_SKIP() << "redis-server is not installed";
  if (findProgram("redis-cli", probe.env["PATH"]).empty()) {
    GTEST_SKIP() << "redis-cli is not installed";
  }

  const Account account = serverAccount();
  ServerDir dir(account);
  const fs::path log = dir.path() / "server.log";
  const std::string password = "redis-e2e-secret";
  const int port = freePort();
  // --save "" and --appendonly no keep Redis from writing data files; --requirepass makes commands
  // need the password.
  Server server(
      spawn({redisServer, "--port", std::to_string(port), "--bind", "127.0.0.1", "--save", "",
             "--appendonly", "no", "--requirepass", password, "--dir", dir.path().string()},
            account, log),
      SIGTERM);
  ASSERT_TRUE(waitUntil([&] { return accepts(port); }, std::chrono::seconds(30))) << logOf(log);

  // --redis-port points demo-redis at this server.
  e2e::Sim sim({"--task-seconds", "0", "--redis-port", std::to_string(port)});
  e2e::SimSandbox sandbox(sim);
  EXPECT_RUN(sandbox.Run({"deployment-connections", "demo-redis", "--start", "--password", password,
                          "--", "ping"}),
             "PONG\n", "", 0);
  EXPECT_RUN(sandbox.Run({"cxn", "demo-redis", "-s", "-p", password, "--", "set", "greeting",
                          "hello there"}),
             "OK\n", "", 0);
  // The password asked for on standard input.
  EXPECT_RUN(sandbox.Run({"cxn", "demo-redis", "-s", "--", "get", "greeting"}, password + "\n"),
             "Database Password>> \nhello there\n", "", 0);

  auto refused = sandbox.Run({"cxn", "demo-redis", "-s", "-p", "wrong", "--", "get", "greeting"});
  // With the wrong password the server answers the command with NOAUTH on standard output, and
  // WRONGPASS appears on standard error.
  EXPECT_EQ(refused.out, "NOAUTH Authentication required.\n\n");
  EXPECT_NE(refused.err.find("WRONGPASS"), std::string::npos) << refused.err;
}

}  // namespace
