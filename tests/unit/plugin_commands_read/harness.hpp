// Runs the plug-in's commands in-process against a fake HTTP transport: a host
// configuration in a scratch directory, the data service and the inventory at
// fixed test URLs (through QDS_API and QDS_INVENTORY_API), canned answers per
// request, and the FakeEnvironment's streams, clock and sleeper.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kit/configuration/core_config.hpp"
#include "kit/context/plugin_context.hpp"
#include "kit/core/fake_environment.hpp"
#include "kit/rest/fake_transport.hpp"
#include "kit/terminal/ui.hpp"
#include "plugin/core/command.hpp"

namespace read_commands {

inline constexpr const char* kQDS = "https://qds.test/v4/norvale";
inline constexpr const char* kInventory = "https://inventory.test";
// A deployment as the inventory knows it.
inline constexpr const char* kCRN =
    "crn:v1:norvale:public:vaults-of-postgresql:us-south:a/acc1:guid-1::";
inline constexpr const char* kTaskCRN =
    "crn:v1:norvale:public:vaults-of-postgresql:us-south:a/acc1:guid-1:task:t1";
inline constexpr const char* kBackupCRN =
    "crn:v1:norvale:public:vaults-of-postgresql:us-south:a/acc1:guid-1:backup:b1";

// Form encoding of one URL component, as the clients send identifiers.
std::string Encode(const std::string& text);

struct Reply {
  // 0: no answer at all, a transport error whose cause is `body`.
  int status = 200;
  std::string body;
  kit::rest::Header header{};
};

struct Outcome {
  kit::Status status;
  std::string out;
  // Whether the run failed (an error the framework printed, or one the
  // command reported itself).
  bool failed() const { return !status.has_value(); }
};

class Harness {
 public:
  Harness();
  ~Harness();

  // Answers for "METHOD URL"; successive requests take successive answers and
  // the last one repeats. When the harness goes, the test fails for every
  // stubbed request never made and every request that had no stub (which
  // meanwhile gets 404 "no route").
  void On(const std::string& method, const std::string& url, std::vector<Reply> replies);
  // Removes a stub: the test wants this request never made.
  void Drop(const std::string& method, const std::string& url);
  // The inventory finds `name` (a JSON Resource with that name) by name.
  void Inventory(const std::string& name, const std::string& resourceJSON);
  // The inventory finds the default test deployment "demo" (CRN kCRN).
  void Demo();

  // Runs the command of the row that `row` makes over `args` (flags parsed as
  // the parser does), printing errors as the plug-in does.
  Outcome Run(qst::Command (*row)(const qst::CommandDefaults&),
              const std::vector<std::string>& args, const qst::CommandDefaults& defaults = {});

  // "METHOD URL" of every request made to the two services, in order.
  std::vector<std::string> Calls() const;
  // The body of the last request to this method and URL.
  std::string BodyOf(const std::string& method, const std::string& url) const;

  kit::PluginContext& context() { return *context_; }
  kit::terminal::UI& ui() { return *ui_; }

  kit::FakeEnvironment env;
  std::string home;  // scratch directory holding the host configuration

 private:
  kit::rest::FakeTransport transport_;
  std::map<std::string, std::deque<Reply>> routes_;
  std::set<std::string> answered_;
  std::vector<std::string> unrouted_;
  std::shared_ptr<kit::configuration::ReadWriter> config_;
  std::unique_ptr<kit::PluginContext> context_;
  std::unique_ptr<kit::terminal::UI> ui_;
};

// One table line: every cell but the last padded to its column's width, each
// cell followed by three spaces.
std::string Line(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths);

// A JSON Resource for the inventory.
std::string ResourceJSON(const std::string& name, const std::string& crn = kCRN,
                         const std::string& region = "us-south");
// A JSON Task.
std::string TaskJSON(const std::string& status, int progress,
                     const std::string& createdAt = "2019-03-04T10:11:12Z",
                     const std::string& id = kTaskCRN);

}  // namespace read_commands
