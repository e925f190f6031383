// An in-process simulator on a free loopback port, with a clock the test moves.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "sim/simulator.hpp"

namespace sim::testing {

using Json = nlohmann::json;

class SimFixture : public ::testing::Test {
 protected:
  void StartSim(Options options = {}) {
    // A page size left at the default becomes 3, so paging tests get several pages from small
    // worlds. A caller therefore cannot ask for the default value itself.
    if (options.pageSize == Options{}.pageSize) options.pageSize = 3;
    sim_ = std::make_unique<Simulator>(
        options, [this] { return TimePoint{} + std::chrono::milliseconds(clockMs_.load()); });
    sim_->Start();
    client_ = std::make_unique<httplib::Client>("127.0.0.1", sim_->Port());
    // Paths are sent as given, so text already encoded by Enc, or written as %2A, is not encoded a
    // second time.
    client_->set_url_encode(false);
    // world_ is a snapshot of the seeded tokens, deployments and resource groups. It is fetched
    // without an Authorization header.
    world_ = Json::parse(client_->Get("/_sim/world")->body);
  }
  void SetUp() override { StartSim(); }
  void TearDown() override { sim_.reset(); }

  // Seconds are truncated to whole milliseconds, e.g. 0.0015 adds 1.
  void Advance(double seconds) { clockMs_ += static_cast<long long>(seconds * 1000); }

  std::string Seed(const char* which) const { return world_["tokens"][which]; }
  httplib::Headers Bearer(const std::string& token) const {
    return {{"Authorization", "Bearer " + token}};
  }
  httplib::Headers Auth() const { return Bearer(Seed("iam_access")); }

  // Linear search over the snapshot. An unknown name records a test failure and returns "", and
  // the test goes on.
  std::string Crn(const std::string& name) const {
    for (const auto& d : world_["deployments"]) {
      if (d["name"] == name) return d["crn"];
    }
    ADD_FAILURE() << "no deployment " << name;
    return "";
  }
  // Percent-encodes every byte except the unreserved characters, e.g. ':' becomes %3A and '/'
  // becomes %2F, so a CRN fits in one path segment.
  static std::string Enc(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
      if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
        out += static_cast<char>(c);
      } else {
        // Four bytes hold '%', two hex digits and the terminator.
        char buf[4];
        std::snprintf(buf, sizeof buf, "%%%02X", c);
        out += buf;
      }
    }
    return out;
  }
  std::string Deployment(const std::string& name) const {
    return "/v4/norvale/deployments/" + Enc(Crn(name));
  }

  // Every request helper sends the seeded iam_access token as a bearer header.
  httplib::Result Get(const std::string& path) { return client_->Get(path, Auth()); }
  httplib::Result Post(const std::string& path, const Json& body) {
    return client_->Post(path, Auth(), body.dump(), "application/json");
  }
  httplib::Result Patch(const std::string& path, const Json& body) {
    return client_->Patch(path, Auth(), body.dump(), "application/json");
  }
  httplib::Result Delete(const std::string& path) { return client_->Delete(path, Auth()); }
  // nlohmann::json::parse throws when the body is not JSON.
  static Json Body(const httplib::Result& r) { return Json::parse(r->body); }

  // Fetches a task by id (a CRN).
  Json Task(const std::string& id) {
    auto r = Get("/v4/norvale/tasks/" + Enc(id));
    EXPECT_EQ(r->status, 200) << r->body;
    // Only the "task" member of the response is returned.
    return Body(r)["task"];
  }

  std::atomic<long long> clockMs_{1740823200000};  // 2025-03-01T10:00:00Z
  std::unique_ptr<Simulator> sim_;
  std::unique_ptr<httplib::Client> client_;
  Json world_;
};

}  // namespace sim::testing
