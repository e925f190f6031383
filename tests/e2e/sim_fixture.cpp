#include "e2e/sim_fixture.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>

#include <httplib.h>

namespace e2e {

namespace {

httplib::Headers serviceHeaders(const nlohmann::json& world) {
  if (world.is_null()) return {};
  return {{"Authorization", "Bearer " + world["tokens"]["iam_access"].get<std::string>()},
          {"Accept", "application/json"}};
}

HttpAnswer answerOf(const httplib::Result& result) {
  if (!result) return {};
  return {result->status, result->body};
}

void writeConfig(const std::filesystem::path& path, const nlohmann::json& content) {
  std::ofstream(path) << content.dump(2);
  ::chmod(path.c_str(), 0600);
}

}  // namespace

std::string SimBinary() {
#ifdef QST_SIM_BINARY
  return QST_SIM_BINARY;
#else
  return std::string(QST_BUILD_DIR) + "/quillstone-sim";
#endif
}

Sim::Sim(std::vector<std::string> flags) {
  ::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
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
    if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[256];
    const ssize_t n = ::read(output_, buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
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
  httplib::Client client(baseUrl_);
  return answerOf(
      client.Get(path, path.starts_with("/_sim") ? httplib::Headers{} : serviceHeaders(World())));
}

HttpAnswer Sim::Post(const std::string& path, const std::string& body) const {
  httplib::Client client(baseUrl_);
  return answerOf(
      client.Post(path, path.starts_with("/_sim") ? httplib::Headers{} : serviceHeaders(World()),
                  body, "application/json"));
}

HttpAnswer Sim::Delete(const std::string& path) const {
  httplib::Client client(baseUrl_);
  return answerOf(client.Delete(
      path, path.starts_with("/_sim") ? httplib::Headers{} : serviceHeaders(World())));
}

const nlohmann::json& Sim::World() const {
  if (world_.is_null()) {
    httplib::Client client(baseUrl_);
    auto answer = answerOf(client.Get("/_sim/world"));
    if (answer.status != 200) throw std::runtime_error("no world from quillstone-sim");
    world_ = nlohmann::json::parse(answer.body);
  }
  return world_;
}

std::string Sim::Crn(const std::string& name) const {
  for (const char* list : {"deployments", "other_instances"}) {
    for (const auto& entry : World()[list]) {
      if (entry["name"] == name) return entry["crn"].get<std::string>();
    }
  }
  throw std::runtime_error("no instance named " + name);
}

void Sim::Fault(const nlohmann::json& spec) const {
  if (Post("/_sim/faults", spec.dump()).status != 201) {
    throw std::runtime_error("quillstone-sim refused the fault " + spec.dump());
  }
}

void Sim::Advance(double seconds) const {
  Post("/_sim/clock", nlohmann::json{{"advance_seconds", seconds}}.dump());
}

std::vector<std::string> Sim::Requests() const {
  std::vector<std::string> requests;
  auto answer = Get("/_sim/requests");
  if (answer.status != 200) return requests;
  for (const auto& entry : nlohmann::json::parse(answer.body)["requests"]) {
    requests.push_back(entry["method"].get<std::string>() + " " +
                       entry["target"].get<std::string>());
  }
  return requests;
}

SimSandbox::SimSandbox(const Sim& sim) {
  const nlohmann::json& world = sim.World();
  const std::string base = sim.BaseUrl();
  nlohmann::json group;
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
  env["IAM_ENDPOINT"] = base;
  env["QDS_API"] = base + "/v4/norvale";
  env["QDS_INVENTORY_API"] = base;
}

std::string Replace(const std::string& text, const std::string& pattern, const std::string& with) {
  return std::regex_replace(text, std::regex(pattern), with);
}

}  // namespace e2e
