// The service simulator for end-to-end cases: a quillstone-sim process on a
// free loopback port, sandbox homes logged in to it (as scripts/sandbox makes
// them), and whole-run comparisons of the plug-in's output.
//
//   e2e::Sim sim;                      // --task-seconds 0: a task ends at its next look
//   e2e::SimSandbox sandbox(sim);      // fresh home, configuration and environment
//   auto run = sandbox.Run({"about", "demo-postgres"});
//   EXPECT_RUN(run, expectedOut, "", 0);
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/sandbox.hpp"

namespace e2e {

// The built simulator (build/quillstone-sim).
std::string SimBinary();

struct HttpAnswer {
  int status = 0;  // 0 when no answer came
  std::string body;
};

class Sim {
 public:
  // Starts the simulator with these flags (besides --port 0) and waits for
  // the base URL on its first line of output. Throws std::runtime_error when
  // it does not start.
  explicit Sim(std::vector<std::string> flags = {"--task-seconds", "0"});
  // Stops it (SIGTERM) and waits for it.
  ~Sim();
  Sim(const Sim&) = delete;
  Sim& operator=(const Sim&) = delete;

  const std::string& BaseUrl() const { return baseUrl_; }

  // Requests to the simulator; service routes are sent with the seed IAM token.
  HttpAnswer Get(const std::string& path) const;
  HttpAnswer Post(const std::string& path, const std::string& body) const;
  HttpAnswer Delete(const std::string& path) const;

  // The inventory and data-service requests received since the last call
  // (token refreshes left out), with their bodies; clears the simulator's log.
  std::vector<nlohmann::json> TakeServiceRequests() const;

  // GET /_sim/world, read once.
  const nlohmann::json& World() const;
  // The CRN of a deployment (or other instance) of the base world.
  std::string Crn(const std::string& name) const;
  // Injects a fault (POST /_sim/faults); see quillstone-sim's control routes.
  void Fault(const nlohmann::json& fault) const;
  // Moves the simulator's clock forward.
  void Advance(double seconds) const;
  // The data-service and inventory requests received so far (method and target).
  std::vector<std::string> Requests() const;

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  std::string baseUrl_;
  mutable nlohmann::json world_;
};

// A sandbox home whose host configuration is logged in to `sim` and targets
// its "default" resource group in "us-south"; the environment points the
// identity, inventory and data services at the simulator.
class SimSandbox : public Sandbox {
 public:
  explicit SimSandbox(const Sim& sim);
};

// The text with every match of `pattern` (ECMAScript) replaced by `with`.
std::string Replace(const std::string& text, const std::string& pattern, const std::string& with);

// A table as the plug-in prints it without colour: cells padded to the widest
// of their column (the last column unpadded), each followed by three spaces.
std::string Table(const std::vector<std::vector<std::string>>& rows);

// The text as one URL path segment: every byte other than letters, digits and
// "-_.~" percent-encoded.
std::string PathEscape(const std::string& text);

}  // namespace e2e

// Compares a whole run: standard output, standard error and exit status.
#define EXPECT_RUN(run, out_, err_, status_) \
  do {                                       \
    const auto& r_ = (run);                  \
    EXPECT_EQ(r_.out, (out_));               \
    EXPECT_EQ(r_.err, (err_));               \
    EXPECT_EQ(r_.status, (status_));         \
  } while (0)
