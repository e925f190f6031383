// Backups and configuration changes against the service simulator: the task
// each change starts is followed through the simulator until it ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "e2e/sim_fixture.hpp"

namespace {

using nlohmann::json;

// Key/value rows of a two-column table whose first column is `width` wide.
std::string rows(const std::vector<std::pair<std::string, std::string>>& entries,
                 std::size_t width) {
  // Each key is padded to width plus three spaces, and each value is followed by three spaces.
  // With width 19, "ID" gets 19 - 2 + 3 = 20 spaces and "Created At" gets 12, which is what
  // startedTask's patterns look for.
  std::string out;
  for (const auto& [key, value] : entries) {
    out += key + std::string(width - key.size() + 3, ' ') + value + "   \n";
  }
  return out;
}

// The task table a change command prints for the task it started, with the
// started task's ID and creation time as the output shows them.
struct Started {
  // The task's CRN exactly as printed in the ID row.
  std::string id;
  // The creation time as printed, to the second, with a trailing Z.
  std::string createdAt;
};

// The task ID and creation time can't be known before the run, so they are read back from its
// output. A row that isn't found becomes a placeholder, so the expected output built from it no
// longer matches and the test fails with a readable diff.
Started startedTask(const std::string& out) {
  std::smatch id, created;
  // The 20 spaces match how rows pads "ID" at width 19; the trailing three spaces and newline
  // anchor the value's end.
  std::regex_search(out, id, std::regex("\nID {20}(crn:\\S+:task:[0-9a-f-]+)   \n"));
  std::regex_search(
      out, created,
      std::regex("\nCreated At {12}(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ)   \n"));
  // A match result has more than one entry only when the search succeeded and filled the capture
  // group.
  return {id.size() > 1 ? id[1].str() : "<no task id>",
          created.size() > 1 ? created[1].str() : "<no creation time>"};
}

// Width 19 is the length of "Progress Percentage", the longest key, so every table of this shape
// lines up the same way.
std::string launched(const std::string& message, const Started& task, const std::string& crn,
                     const std::string& description) {
  return message + "\n\n" +
         rows({{"Key", "Value"},
               {"ID", task.id},
               {"Deployment ID", crn},
               {"Description", description},
               {"Created At", task.createdAt},
               {"Status", "queued"},
               {"Progress Percentage", "0"}},
              19);
}

// The whole output of a launch whose task fails at 40%.
std::string launchedAndFailed(const std::string& message, const Started& task,
                              const std::string& crn, const std::string& description) {
  // The failed table repeats the ID and creation time of the queued one, so one Started value is
  // enough for both.
  return launched(message, task, crn, description) + "\n" +
         rows({{"Key", "Value"},
               {"ID", task.id},
               {"Deployment ID", crn},
               {"Description", description},
               {"Created At", task.createdAt},
               {"Status", "failed"},
               {"Progress Percentage", "40"}},
              19) +
         "FAILED\nTask failed to complete.\n\n";
}

// What a waited-for task adds when it completes: a line of 25 spaces, a two-row table with no
// header row, then OK.
const std::string kDone = std::string(25, ' ') + "\n" +
                          rows({{"Status", "completed"}, {"Progress Percentage", "100"}}, 19) +
                          "OK\n";

// Each test gets a fresh simulator and sandbox. sim must be declared before sandbox, because the
// sandbox is built from the simulator's world during member initialization.
class SimChanges : public ::testing::Test {
 protected:
  // Reads service state directly through the simulator, with the bearer token Sim::Get adds, so
  // results don't depend on the command's own output.
  json service(const std::string& path) { return json::parse(sim.Get("/v4/norvale" + path).body); }
  e2e::Sim sim;
  e2e::SimSandbox sandbox{sim};
};

TEST_F(SimChanges, ConfigurationChangeRunsItsTaskToOK) {
  const std::string crn = sim.Crn("demo-postgres");
  // work_mem is written as 4.50 so the request log can show the number was passed on unchanged
  // rather than rewritten as 4.5.
  auto run =
      sandbox.Run({"configuration", "demo-postgres",
                   R"({"max_connections": 250, "log_connections": "on", "work_mem": 4.50})"});
  const Started task = startedTask(run.out);
  EXPECT_RUN(run,
             launched("The deployment's configuration is being changed with this task:", task, crn,
                      "Updating the deployment configuration") +
                 kDone,
             "", 0);
  // Read only after the command has reported OK, so the completed task's settings are already
  // stored.
  const json configuration = service("/deployments/" + e2e::PathEscape(crn) + "/configuration");
  EXPECT_EQ(configuration["configuration"]["max_connections"], 250);
  EXPECT_EQ(configuration["configuration"]["log_connections"], "on");
  // The settings went out as they were written.
  bool seen = false;
  const json log = json::parse(sim.Get("/_sim/requests").body)["requests"];
  for (const auto& entry : log) {
    if (entry["method"] == "PATCH") {
      // The keys arrive in alphabetical order, not in the order typed, while 4.50 keeps its
      // written form.
      EXPECT_EQ(entry["body"], R"({"log_connections":"on","max_connections":250,"work_mem":4.50})");
      seen = true;
    }
  }
  // Without this, a log with no PATCH at all would pass the loop unchecked.
  EXPECT_TRUE(seen);
}

TEST_F(SimChanges, AFailingConfigurationTaskFailsTheCommand) {
  const std::string crn = sim.Crn("demo-redis");
  // The long command name takes the same path as "configuration". The value "fail" gives a task
  // that ends failed at 40%, which launchedAndFailed expects, and the exit status is 1.
  auto run = sandbox.Run({"deployment-configuration", "demo-redis", R"({"appendonly": "fail"})"});
  const Started task = startedTask(run.out);
  EXPECT_RUN(run,
             launchedAndFailed("The deployment's configuration is being changed with this task:",
                               task, crn, "Updating the deployment configuration"),
             "", 1);
}

TEST_F(SimChanges, ConfigurationNoWaitAndJson) {
  const std::string crn = sim.Crn("demo-mongodb");
  // With -n the command returns after starting the task, so the output ends with the monitoring
  // hint instead of kDone.
  auto run = sandbox.Run({"configuration", "-n", "demo-mongodb", R"({"profiler_slowms": 200})"});
  const Started task = startedTask(run.out);
  EXPECT_RUN(run,
             launched("The deployment's configuration is being changed with this task:", task, crn,
                      "Updating the deployment configuration") +
                 "\nTo monitor the progress of this task run:\nnorvalecloud qst task-show " +
                 task.id + "\n",
             "", 0);
  // The hint works: the task has ended by now.
  auto shown = sandbox.Run({"task-show", task.id});
  EXPECT_EQ(shown.status, 0);
  // task-show uses the same width-19 layout: "Status" is followed by 19 - 6 + 3 = 16 spaces.
  EXPECT_NE(shown.out.find("\nStatus                completed   \n"), std::string::npos)
      << shown.out;

  // The settings argument "null" parses as JSON but carries no settings.
  auto asJson = sandbox.Run({"configuration", "demo-mongodb", "null", "--json", "--nowait"});
  // An empty change is refused by the service; with --json the error is still
  // returned, on standard error.
  EXPECT_RUN(asJson, "",
             "FAILED\nError response from server. Status code: 422; message: "
             "{\"errors\":\"No configuration settings given\"}\n\n",
             1);
  // -j is the short form of --json. Without --nowait the printed task is still the one as started,
  // with status queued.
  auto started = sandbox.Run({"configuration", "demo-mongodb", R"({"profiler_slowms":1})", "-j"});
  EXPECT_EQ(started.status, 0);
  const json task2 = json::parse(started.out)["task"];
  EXPECT_EQ(task2["status"], "queued");
  EXPECT_EQ(task2["deployment_id"], crn);
}

TEST_F(SimChanges, ConfigurationFailures) {
  // The usage text printed for a wrong number of arguments, under whichever alias was used.
  const std::string usage =
      "FAILED\nIncorrect usage. This command takes two arguments: instance name or ID and "
      "settings JSON.\n\nNAME:\n   deployment-configuration - Change the configuration of a "
      "specified deployment\n\nUSAGE:\n   norvalecloud qst deployment-configuration "
      "<deploymentid> <settings JSON>\n\nOPTIONS:\n   --json, -j    Results as JSON\n"
      "   --nowait, -n  Do not wait for command completion\n\n";
  // A single argument after the command is not enough, even when it names an existing deployment.
  EXPECT_RUN(sandbox.Run({"configuration", "demo-postgres"}), usage, "", 1);
  // The unknown name is reported even though "{not json" is not valid JSON either, so the name is
  // resolved before the settings are parsed.
  EXPECT_RUN(sandbox.Run({"configuration", "nope", "{not json"}),
             "FAILED\nNothing found matching name nope\n\n", "", 1);
  // Valid JSON that is not an object is rejected before any change request goes out.
  auto malformed = sandbox.Run({"configuration", "demo-postgres", "[1,2]"});
  EXPECT_RUN(malformed, "FAILED\nCould not parse JSON: expected an object, got an array\n\n", "",
             1);
  // This value passes local parsing, and the service's 422 is passed on with its body.
  EXPECT_RUN(sandbox.Run({"configuration", "demo-postgres", R"({"max_connections": 5})"}),
             "FAILED\nError response from server. Status code: 422; message: "
             "{\"errors\":\"max_connections must be an integer of at least 115\"}\n\n",
             "", 1);
}

TEST_F(SimChanges, BackupNowThenTheNewestBackupsComeFirst) {
  const std::string crn = sim.Crn("demo-etcd");
  auto run = sandbox.Run({"backup-now", "demo-etcd"});
  const Started task = startedTask(run.out);
  EXPECT_RUN(run,
             launched("The backup is being created with this task:", task, crn,
                      "Creating an on-demand backup") +
                 kDone,
             "", 0);

  // The new on-demand backup plus the four the simulator already holds for this deployment make
  // five.
  json backups = service("/deployments/" + e2e::PathEscape(crn) + "/backups")["backups"];
  ASSERT_EQ(backups.size(), 5u);
  // Newest first. The created_at strings share one fixed timestamp layout, so comparing them as
  // strings orders them in time.
  std::sort(backups.begin(), backups.end(),
            [](const json& a, const json& b) { return a["created_at"] > b["created_at"]; });
  const json& fresh = backups[0];
  ASSERT_EQ(fresh["type"], "on_demand");
  // The time is cut to its first 19 characters (to the second) and Z is appended, which is how the
  // command prints it.
  auto shown = [](const json& b) {
    std::vector<std::string> cells{b["id"], b["type"], b["status"],
                                   b["created_at"].get<std::string>().substr(0, 19) + "Z"};
    return cells;
  };
  // Same layout as e2e::Table, but with widths given. widths has one entry fewer than cells
  // because the last cell isn't padded.
  auto line = [](const std::vector<std::string>& cells, const std::vector<std::size_t>& widths) {
    std::string out;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      out += cells[i];
      if (i + 1 < cells.size()) out += std::string(widths[i] - cells[i].size(), ' ');
      out += "   ";
    }
    return out + "\n";
  };
  // The ID column is sized from the fresh backup's ID, so all IDs here are taken to have that
  // length.
  const std::size_t idWidth = fresh["id"].get<std::string>().size();
  // 9 is the length of "on_demand", "scheduled" and "completed", the longest values in the Type
  // and Status columns.
  std::string all = line({"Id", "Type", "Status", "Created At"}, {idWidth, 9, 9});
  for (const auto& b : backups) all += line(shown(b), {idWidth, 9, 9});
  // all is built from the sorted list, so this also checks that the command lists the newest
  // backup first.
  EXPECT_RUN(sandbox.Run({"backups", "demo-etcd"}), all, "", 0);
  EXPECT_RUN(sandbox.Run({"backups", "demo-etcd", "--first"}),
             line({"Id", "Type", "Status", "Created At"}, {idWidth, 9, 9}) +
                 line(shown(fresh), {idWidth, 9, 9}),
             "", 0);
  // The newest scheduled backup, although an on-demand one is newer.
  const json& scheduled = backups[1];
  ASSERT_EQ(scheduled["type"], "scheduled");
  EXPECT_RUN(sandbox.Run({"backups", "demo-etcd", "-s", "-f"}),
             line({"Id", "Type", "Status", "Created At"}, {idWidth, 9, 9}) +
                 line(shown(scheduled), {idWidth, 9, 9}),
             "", 0);

  auto first = sandbox.Run({"backups", "demo-etcd", "-f", "-j"});
  EXPECT_EQ(first.status, 0);
  // With -f and -j the command prints the single backup object, not a wrapped list.
  EXPECT_EQ(json::parse(first.out)["id"], fresh["id"]);
  auto onlyScheduled = sandbox.Run({"backups", "demo-etcd", "-s", "-j"});
  EXPECT_EQ(json::parse(onlyScheduled.out).size(), 3u);
  // With -s and -j the result is a bare array of the three scheduled backups, indented by one
  // space.
  EXPECT_TRUE(onlyScheduled.out.starts_with("[\n {\n")) << onlyScheduled.out;
  auto wrapped = sandbox.Run({"backups", "demo-etcd", "-j"});
  // Without -f or -s the JSON output wraps the list in a "backups" key.
  EXPECT_EQ(json::parse(wrapped.out)["backups"].size(), 5u);
}

TEST_F(SimChanges, BackupShowWithAndWithoutDownloadLink) {
  const std::string crn = sim.Crn("demo-postgres");
  json backups = service("/deployments/" + e2e::PathEscape(crn) + "/backups")["backups"];
  for (const auto& b : backups) {
    if (b["type"] != "scheduled") continue;
    // Width 13 is the length of "Download Link" and "Is Restorable", the longest keys.
    std::vector<std::pair<std::string, std::string>> expected{
        {"Key", "Value"},
        {"ID", b["id"]},
        {"Deployment ID", crn},
        {"Type", "scheduled"},
        {"Created At", b["created_at"].get<std::string>().substr(0, 19) + "Z"},
        {"Status", "completed"}};
    // The download link row appears only for downloadable backups, between Status and Is
    // Restorable.
    if (b["is_downloadable"].get<bool>()) expected.push_back({"Download Link", b["download_link"]});
    expected.push_back({"Is Restorable", b["is_restorable"].get<bool>() ? "true" : "false"});
    EXPECT_RUN(sandbox.Run({"backup-show", b["id"]}), rows(expected, 13), "", 0);
  }
  auto asJson = sandbox.Run({"backup-show", backups[0]["id"], "-j"});
  // The JSON form is the service's backup record wrapped in a "backup" key.
  EXPECT_EQ(json::parse(asJson.out), json({{"backup", backups[0]}}));

  // An ID in the deployment's CRN shape that names no backup: the CRN's last character is replaced
  // with "backup:nope".
  const std::string missing = crn.substr(0, crn.size() - 1) + "backup:nope";
  EXPECT_RUN(sandbox.Run({"backup-show", missing}),
             "FAILED\nError response from server. Status code: 404; message: "
             "{\"errors\":\"Backup " +
                 missing + " not found\"}\n\n",
             "", 1);
  // With no backup ID the command prints its own usage text and sends no lookup.
  EXPECT_RUN(sandbox.Run({"backup-show"}),
             "FAILED\nIncorrect usage. Backup ID is required.\n\nNAME:\n   backup-show - Show "
             "information about a specified backup\n\nUSAGE:\n   norvalecloud qst backup-show "
             "<backupid>\n\nOPTIONS:\n   --json, -j  Results as JSON\n\n",
             "", 1);
}

TEST_F(SimChanges, BackupFailures) {
  // Every change of this deployment fails.
  const std::string crn = sim.Crn("demo-broken");
  auto run = sandbox.Run({"deployment-backup-now", "demo-broken"});
  // The run fails, but the task ID and creation time are still read from the queued table.
  const Started task = startedTask(run.out);
  EXPECT_RUN(run,
             launchedAndFailed("The backup is being created with this task:", task, crn,
                               "Creating an on-demand backup"),
             "", 1);

  // A poll that fails ends the wait with its error, and says how to follow the task.
  sim.Fault({{"route", "/v4/norvale/tasks"}, {"status", 500}, {"body", "poll failed"}});
  auto polled = sandbox.Run({"backup-now", "demo-redis"});
  const Started pending = startedTask(polled.out);
  EXPECT_RUN(polled,
             launched("The backup is being created with this task:", pending, sim.Crn("demo-redis"),
                      "Creating an on-demand backup") +
                 "FAILED\nError response from server. Status code: 500; message: poll failed\n\n",
             "The task may still be running. To follow it, run: norvalecloud qst task-show " +
                 pending.id + "\n",
             1);

  // Only POSTs under deployments fail, so the backup is never started. The message has no FAILED
  // line and carries the simulator's default body for a fault given no body.
  sim.Fault({{"route", "/v4/norvale/deployments"}, {"method", "POST"}, {"status", 409}});
  EXPECT_RUN(sandbox.Run({"backup-now", "demo-redis"}),
             "Error response from server. Status code: 409; message: "
             "{\"errors\":\"Injected fault: status 409\"}\n",
             "", 1);
  // This fault covers every method on the deployments route, so listing backups fails at its first
  // request.
  sim.Fault({{"route", "/v4/norvale/deployments"}, {"status", 502}, {"body", "bad gateway"}});
  EXPECT_RUN(sandbox.Run({"backups", "demo-redis"}),
             "Error response from server. Status code: 502; message: bad gateway\n", "", 1);
  // A second positional argument gives the missing-name message, not a usage error.
  EXPECT_RUN(sandbox.Run({"backups", "demo-redis", "extra"}),
             "FAILED\nNeed a name or id for the instance\n\n", "", 1);
}

}  // namespace
