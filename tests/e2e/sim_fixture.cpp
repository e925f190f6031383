/*
 * Starts the simulator as a child process and talks to it over plain HTTP on the loopback
 * interface. The constructor reads the base URL from the first line the child prints, and every
 * later call goes to that URL. Get, Post and Delete add the bearer token taken from the
 * simulator's world, except on /_sim control routes; the world is fetched once and then kept.
 * SimSandbox writes both configuration files into the sandbox home and points the command's
 * environment at the same base URL. Table and PathEscape build expected output and request paths
 * the way the tests compare them.
 */
#include "e2e/sim_fixture.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>

namespace e2e {

namespace {

// One HTTP/1.1 exchange with the simulator on the loopback interface; the
// connection is closed after the answer.
HttpAnswer exchange(const std::string& baseUrl, const std::string& method, const std::string& path,
                    const std::string& authorization, const std::string& body) {
  // Only the port is taken from the base URL, the text after its last colon; the host is always
  // loopback.
  const auto colon = baseUrl.rfind(':');
  const int port = std::atoi(baseUrl.substr(colon + 1).c_str());
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Any socket, connect or send failure gives an empty answer, not an exception.
  if (fd < 0) return {};
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return {};
  }
  std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                        "Connection: close\r\nAccept: application/json\r\n";
  if (!authorization.empty()) request += "Authorization: " + authorization + "\r\n";
  // Content-Length goes on every POST and PATCH, even with an empty body.
  if (!body.empty() || method == "POST" || method == "PATCH") {
    request +=
        "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  }
  request += "\r\n" + body;
  // send may take only part of the request, so the rest is sent until all of it is out.
  // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
  for (std::size_t sent = 0; sent < request.size();) {
    const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      ::close(fd);
      return {};
    }
    sent += static_cast<std::size_t>(n);
  }
  std::string response;
  char buffer[16384];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
    response.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  const auto headerEnd = response.find("\r\n\r\n");
  // Anything that isn't an HTTP/1.1 response with a complete header is treated as a failed
  // exchange.
  if (!response.starts_with("HTTP/1.1 ") || headerEnd == std::string::npos) return {};
  HttpAnswer answer;
  // "HTTP/1.1 " is nine characters, so the three-digit status code starts at offset 9.
  answer.status = std::atoi(response.substr(9, 3).c_str());
  std::string head = response.substr(0, headerEnd);
  // Header names and values are lowercased so the chunked check matches any capitalization.
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string rest = response.substr(headerEnd + 4);
  if (head.find("transfer-encoding: chunked") == std::string::npos) {
    answer.body = rest;
    return answer;
  }
  // Chunked: size line, data, CRLF; until the zero-size chunk.
  for (std::size_t pos = 0;;) {
    const auto lineEnd = rest.find("\r\n", pos);
    if (lineEnd == std::string::npos) break;
    // The chunk size is hexadecimal: "1a" gives 26 bytes. The next chunk starts after those bytes
    // and their trailing CRLF.
    const std::size_t size = std::strtoul(rest.substr(pos, lineEnd - pos).c_str(), nullptr, 16);
    if (size == 0) break;
    answer.body += rest.substr(lineEnd + 2, size);
    pos = lineEnd + 2 + size + 2;
  }
  return answer;
}

std::string serviceToken(const Sim& sim, const std::string& path) {
  // The /_sim control routes are called without a token; all other paths get the world's IAM
  // access token.
  if (path.starts_with("/_sim")) return "";
  return "Bearer " + sim.World()["tokens"]["iam_access"].get<std::string>();
}

void writeConfig(const std::filesystem::path& path, const nlohmann::json& content) {
  // The file is written and then limited to owner read and write.
  std::ofstream(path) << content.dump(2);
  ::chmod(path.c_str(), 0600);
}

}  // namespace

std::string SimBinary() {
#ifdef QST_SIM_BINARY
  // A build-time path overrides the default location in the build directory.
  return QST_SIM_BINARY;
#else
  return std::string(QST_BUILD_DIR) + "/quillstone-sim";
#endif
}

Sim::Sim(std::vector<std::string> flags) {
  ::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // Port 0 leaves the choice of port to the simulator, which reports its base URL on its first
  // output line.
  std::vector<std::string> args{SimBinary(), "--port", "0"};
  args.insert(args.end(), flags.begin(), flags.end());
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::dup2(fds[1], 1);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  output_ = fds[0];

  // The first line is the base URL.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::string line;
  while (line.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd entry{output_, POLLIN, 0};
    // Each wait uses only the time left until the 20-second deadline.
    if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[256];
    const ssize_t n = ::read(output_, buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  // No full line means the child either failed or was too slow. It is killed and reaped so no
  // process is left running before the constructor throws.
  if (line.find('\n') == std::string::npos) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    throw std::runtime_error("quillstone-sim did not start: " + SimBinary());
  }
  baseUrl_ = line.substr(0, line.find('\n'));
}

Sim::~Sim() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (output_ >= 0) ::close(output_);
}

HttpAnswer Sim::Get(const std::string& path) const {
  return exchange(baseUrl_, "GET", path, serviceToken(*this, path), "");
}

HttpAnswer Sim::Post(const std::string& path, const std::string& body) const {
  return exchange(baseUrl_, "POST", path, serviceToken(*this, path), body);
}

HttpAnswer Sim::Delete(const std::string& path) const {
  return exchange(baseUrl_, "DELETE", path, serviceToken(*this, path), "");
}

std::vector<nlohmann::json> Sim::TakeServiceRequests() const {
  // Reads the log, then clears it, and keeps only /v4/norvale/ and /v1/ requests.
  auto answer = Get("/_sim/requests");
  Delete("/_sim/requests");
  const auto log = nlohmann::json::parse(answer.body);
  std::vector<nlohmann::json> requests;
  for (const auto& entry : log["requests"]) {
    const std::string target = entry["target"];
    if (target.starts_with("/v4/norvale/") || target.starts_with("/v1/")) {
      requests.push_back(entry);
    }
  }
  return requests;
}

const nlohmann::json& Sim::World() const {
  // The world is fetched once and then kept. The fetch uses exchange with no token, because the
  // token itself comes from the world.
  if (world_.is_null()) {
    auto answer = exchange(baseUrl_, "GET", "/_sim/world", "", "");
    if (answer.status != 200) throw std::runtime_error("no world from quillstone-sim");
    world_ = nlohmann::json::parse(answer.body);
  }
  return world_;
}

std::string Sim::Crn(const std::string& name) const {
  // deployments is searched before other_instances, and the first entry with the name wins.
  for (const char* list : {"deployments", "other_instances"}) {
    for (const auto& entry : World()[list]) {
      if (entry["name"] == name) return entry["crn"].get<std::string>();
    }
  }
  throw std::runtime_error("no instance named " + name);
}

void Sim::Fault(const nlohmann::json& fault) const {
  // The simulator answers 201 when it accepts a fault; any other status throws with the fault's
  // JSON.
  if (Post("/_sim/faults", fault.dump()).status != 201) {
    throw std::runtime_error("quillstone-sim refused the fault " + fault.dump());
  }
}

void Sim::Advance(double seconds) const {
  // The answer isn't checked.
  Post("/_sim/clock", nlohmann::json{{"advance_seconds", seconds}}.dump());
}

// Unlike TakeServiceRequests, this keeps every logged request as "METHOD target" and leaves the
// log in place.
std::vector<std::string> Sim::Requests() const {
  std::vector<std::string> requests;
  auto answer = Get("/_sim/requests");
  if (answer.status != 200) return requests;
  const nlohmann::json log = nlohmann::json::parse(answer.body)["requests"];
  for (const auto& entry : log) {
    requests.push_back(entry["method"].get<std::string>() + " " +
                       entry["target"].get<std::string>());
  }
  return requests;
}

SimSandbox::SimSandbox(const Sim& sim) {
  const nlohmann::json& world = sim.World();
  const std::string base = sim.BaseUrl();
  nlohmann::json group;
  // The last group named "default" is used; with none, group stays null and its fields in the
  // config are null.
  for (const auto& g : world["resource_groups"]) {
    if (g["name"] == "default") group = g;
  }
  const std::string region = world["region"].get<std::string>();
  const auto dir = Home() / ".norvalecloud";
  std::filesystem::create_directories(dir / ".cf");
  writeConfig(dir / "config.json",
              {{"APIEndpoint", base},
               {"ConsoleEndpoint", "https://cloud.norvale.example"},
               {"Region", region},
               {"RegionID", "norvale:kx:" + region},
               {"RegionType", "public"},
               {"IAMEndpoint", base},
               {"IAMToken", "Bearer " + world["tokens"]["iam_access"].get<std::string>()},
               {"IAMRefreshToken", world["tokens"]["iam_refresh"]},
               {"Account",
                {{"GUID", world["account_id"]},
                 {"Name", "Sandbox Account"},
                 {"Owner", "sim.user@example.com"}}},
               {"ResourceGroup",
                {{"GUID", group["id"]},
                 {"Name", group["name"]},
                 {"State", "ACTIVE"},
                 {"Default", true},
                 {"QuotaID", "sandbox-quota"}}},
               {"CheckCLIVersionDisabled", true},
               {"UsageStatsDisabled", true},
               {"SDKVersion", "0.2.0"}});
  writeConfig(dir / ".cf" / "config.json",
              {{"ConfigVersion", 3},
               {"Target", base},
               {"APIVersion", "3.170.0"},
               {"AuthorizationEndpoint", base},
               {"UaaEndpoint", base},
               {"AccessToken", "bearer " + world["tokens"]["cf_access"].get<std::string>()},
               {"RefreshToken", world["tokens"]["cf_refresh"]},
               {"UAAOAuthClient", "cf"},
               {"UAAOAuthClientSecret", ""}});
  // These variables point the command's IAM, data-service and inventory calls at the simulator.
  env["IAM_ENDPOINT"] = base;
  env["QDS_API"] = base + "/v4/norvale";
  env["QDS_INVENTORY_API"] = base;
}

std::string Replace(const std::string& text, const std::string& pattern, const std::string& with) {
  // pattern is an ECMAScript regular expression, and with may use $1-style references.
  return std::regex_replace(text, std::regex(pattern), with);
}

std::string Table(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    // Rows may differ in length; each column is as wide as its longest cell in any row.
    widths.resize(std::max(widths.size(), row.size()));
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  std::string out;
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      out += row[i];
      // Only the last cell of a row is left unpadded. {{"Type","Connection String"},{"CLI","x"}}
      // gives "Type   Connection String   " and "CLI    x   ".
      if (i + 1 < row.size()) out += std::string(widths[i] - row[i].size(), ' ');
      out += "   ";
    }
    out += "\n";
  }
  return out;
}

std::string PathEscape(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    // Unreserved characters stay as they are; every other byte becomes % and two uppercase hex
    // digits, so ':' becomes "%3A". The buffer holds those three characters plus the terminator.
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char buffer[4];
      std::snprintf(buffer, sizeof buffer, "%%%02X", c);
      out += buffer;
    }
  }
  return out;
}

}  // namespace e2e
