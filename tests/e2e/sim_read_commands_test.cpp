// The deployment, task and backup commands and the certificate command, run as
// the host tool runs them, against the service simulator.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "e2e/sim_fixture.hpp"

namespace {

using nlohmann::json;

// The members of an inventory record that the plug-in's Resource carries.
json known(const json& resource) {
  // Builds the expected JSON of one resource by projecting the simulator's raw record onto this
  // fixed key set. Keys the record lacks become null, and members outside the set are dropped.
  json out = json::object();
  for (const char* key : {"account_id",
                          "create_time",
                          "created_at",
                          "crn",
                          "dashboard_url",
                          "deleted_at",
                          "guid",
                          "id",
                          "last_operation",
                          "name",
                          "plan_history",
                          "region_id",
                          "resource_aliases_url",
                          "resource_bindings_url",
                          "resource_group_id",
                          "resource_id",
                          "resource_keys_url",
                          "resource_plan_id",
                          "state",
                          "type",
                          "updated_at"}) {
    out[key] = resource.contains(key) ? resource[key] : json();
  }
  // async is removed from last_operation because the plug-in's output does not carry it.
  out["last_operation"].erase("async");
  return out;
}

// The helpers read records straight from the simulator rather than through the plug-in, so
// expectations use the same generated IDs and times that a run sees.
class SimReads : public ::testing::Test {
 protected:
  json resource(const std::string& name) {
    // Instance routes take the whole CRN as one path segment, so its colons and slashes are
    // percent-encoded.
    auto answer = sim.Get("/v1/resource_instances/" + e2e::PathEscape(sim.Crn(name)));
    return json::parse(answer.body);
  }
  // service prefixes the data-service root and parses whatever body comes back, without checking
  // the status.
  json service(const std::string& path) { return json::parse(sim.Get("/v4/norvale" + path).body); }
  e2e::Sim sim;
  e2e::SimSandbox sandbox{sim};
};

// ---- deployments

TEST_F(SimReads, DeploymentsListsTheTargetedGroupDatabasesFirst) {
  // The progress text names the targeted group, the account and the user from the sandbox's
  // configuration.
  const std::string progress =
      "Retrieving all instances of all services in resource group default and all locations "
      "under Sandbox Account as sim.user@example.com...\n";
  // The header, then one row per seeded instance in the order the plug-in is expected to print
  // them, all active. Table pads each column to its widest cell.
  std::vector<std::vector<std::string>> rows{{"Name", "Location", "State"}};
  for (const auto& [name, region] :
       std::vector<std::pair<std::string, std::string>>{{"demo-postgres", "us-south"},
                                                        {"orders-postgres", "eu-de"},
                                                        {"demo-broken", "us-south"},
                                                        {"demo-redis", "us-south"},
                                                        {"sessions-redis", "eu-gb"},
                                                        {"demo-mongodb", "us-south"},
                                                        {"catalog-mongodb", "eu-de"},
                                                        {"demo-etcd", "us-south"},
                                                        {"config-etcd", "eu-gb"},
                                                        {"demo-elasticsearch", "us-south"},
                                                        {"logs-elasticsearch", "eu-de"},
                                                        {"demo-cassandra", "us-south"},
                                                        {"demo-rabbitmq", "us-south"},
                                                        {"jobs-rabbitmq", "eu-de"}}) {
    rows.push_back({name, region, "active"});
  }
  // The extra argument is ignored: the output is the same as for a plain listing.
  EXPECT_RUN(sandbox.Run({"deployments", "extra"}), progress + "OK\n" + e2e::Table(rows), "", 0);

  // With --all, the CRN follows the name. demo-rabbitmq has 13 characters and the widest name,
  // demo-elasticsearch, has 18, so 5 padding spaces plus the 3-space separator make the 8. The
  // CRN, being last, gets only its separator.
  auto crns = sandbox.Run({"ls", "--all"});
  EXPECT_EQ(crns.status, 0);
  EXPECT_NE(
      crns.out.find("\ndemo-rabbitmq" + std::string(8, ' ') + sim.Crn("demo-rabbitmq") + "   \n"),
      std::string::npos)
      << crns.out;

  // Names in the progress line in the entity colour when colour is asked for.
  sandbox.env["NORVALECLOUD_COLOR"] = "true";
  // Colour marks the entity names in bold cyan, OK in bold green and the header in bold default
  // colour, each closed with the reset sequence.
  auto coloured = sandbox.Run({"ls"});
  // Removed straight away, so later runs in this test print without colour.
  sandbox.env.erase("NORVALECLOUD_COLOR");
  EXPECT_EQ(coloured.status, 0);
  EXPECT_TRUE(coloured.out.starts_with(
      "Retrieving all instances of all services in resource group \x1b[1;36mdefault\x1b[0m and all "
      "locations under \x1b[1;36mSandbox Account\x1b[0m as "
      "\x1b[1;36msim.user@example.com\x1b[0m...\n"
      "\x1b[1;32mOK\x1b[0m\n\x1b[1;39mName\x1b[0m"))
      << coloured.out;

  // -j prints the records as one JSON array of the same 14 instances in table order. Its first
  // entry must equal the projected raw record.
  auto listed = sandbox.Run({"ls", "-j"});
  EXPECT_EQ(listed.status, 0);
  auto parsed = json::parse(listed.out);
  ASSERT_EQ(parsed.size(), 14u);
  EXPECT_EQ(parsed[0], known(resource("demo-postgres")));
  EXPECT_EQ(parsed[13]["name"], "jobs-rabbitmq");
}

// The fault carries no body, so the message is the simulator's own text. The failure follows the
// progress text on standard output, under FAILED and ending in a blank line.
TEST_F(SimReads, DeploymentsReportsAnInventoryFailure) {
  sim.Fault({{"route", "/v1/resource_instances"}, {"status", 500}});
  EXPECT_RUN(sandbox.Run({"deployments"}),
             "Retrieving all instances of all services in resource group default and all "
             "locations under Sandbox Account as sim.user@example.com...\n"
             "FAILED\nError response from server. Status code: 500; message: Injected fault: "
             "status 500.\n\n",
             "", 1);
}

// ---- deployment-about

TEST_F(SimReads, AboutShowsTheDeploymentAndItsInventoryRecord) {
  // The record is read from the simulator, so IDs and timestamps generated at startup need not be
  // written into the test.
  const json r = resource("demo-postgres");
  const std::string crn = sim.Crn("demo-postgres");
  // The first column labels a section only on its first row, and an empty row separates the
  // sections. Type and version come from the data service, and the Resource section comes from the
  // inventory record.
  std::vector<std::vector<std::string>> rows{
      {"", "Field", "Value"},
      {"Detail", "Id", crn},
      {"", "Name", "demo-postgres"},
      {"", "Type", "postgresql"},
      {"", "Version", "15"},
      {"", "Options", "map[backup_encryption_key_crn: disk_encryption_key_crn:]"},
      {"", "Admin", "admin"},
      {"", "", ""},
      {"Resource", "Name", "demo-postgres"},
      {"", "ID", r["id"]},
      {"", "GUID", r["guid"]},
      {"", "Region ID", "us-south"},
      {"", "Resource Plan ID", "vaults-of-postgresql-standard"},
      {"", "State", "active"},
      {"", "Type", "service_instance"},
      {"", "Last Operation Status", "succeeded"},
      {"", "Last Operation Message", "Completed create instance operation"},
      {"", "Last Operation Updated", r["last_operation"]["updated_at"]}};
  EXPECT_RUN(sandbox.Run({"about", "demo-postgres"}), e2e::Table(rows), "", 0);

  // --all appends a More section. create_time is a number in the record and is printed as its
  // decimal digits, and Deleted At is expected to be empty.
  rows.insert(rows.end(), {{"", "", ""},
                           {"More", "CRN", crn},
                           {"", "Account ID", r["account_id"]},
                           {"", "Resource Group ID", r["resource_group_id"]},
                           {"", "Resource Plan ID", "vaults-of-postgresql-standard"},
                           {"", "Create Time", std::to_string(r["create_time"].get<long long>())},
                           {"", "Created At", r["created_at"]},
                           {"", "Updated At", r["updated_at"]},
                           {"", "Deleted At", ""},
                           {"", "Dashboard URL", r["dashboard_url"]},
                           {"", "Resource Aliases URL", r["resource_aliases_url"]},
                           {"", "Resource Bindings URL", r["resource_bindings_url"]},
                           {"", "Resource Keys URL", r["resource_keys_url"]}});
  // By CRN as by name.
  EXPECT_RUN(sandbox.Run({"deployment-about", crn, "--all"}), e2e::Table(rows), "", 0);

  // With both -a and -j the output is one object. Its deployment member equals the service's
  // record and its resource member equals the projected inventory record, with deployment printed
  // first at one-space indentation.
  auto both = sandbox.Run({"about", "demo-postgres", "-a", "-j"});
  EXPECT_EQ(both.status, 0);
  const json parsed = json::parse(both.out);
  EXPECT_EQ(parsed["resource"], known(r));
  EXPECT_EQ(parsed["deployment"], service("/deployments/" + e2e::PathEscape(crn))["deployment"]);
  EXPECT_TRUE(both.out.starts_with("{\n \"deployment\": {\n  \"id\": ")) << both.out;
}

TEST_F(SimReads, AboutFailures) {
  // Without a name, and with a name no instance has, the failure is printed under FAILED with
  // status 1.
  EXPECT_RUN(sandbox.Run({"about"}), "FAILED\nNeed a name or id for the instance\n\n", "", 1);
  EXPECT_RUN(sandbox.Run({"about", "nope"}), "FAILED\nNothing found matching name nope\n\n", "", 1);
  // The injected 503 answers the deployment request that about makes. That failure is printed
  // bare, without FAILED or a trailing blank line, and the simulator's JSON body is quoted as it
  // came.
  sim.Fault({{"route", "/v4/norvale/deployments"}, {"status", 503}});
  EXPECT_RUN(sandbox.Run({"about", "demo-redis"}),
             "Error response from server. Status code: 503; message: "
             "{\"errors\":\"Injected fault: status 503\"}\n",
             "", 1);
}

// ---- deployment-cacert

class SimCacert : public ::testing::Test {
 protected:
  // caFile is declared before sim because sim's flags name it, and members are initialised in
  // declaration order. The simulator writes its certificate authority there via --cert-out, and
  // the process ID keeps the names of concurrent test processes apart.
  SimCacert()
      : caFile(std::filesystem::temp_directory_path() /
               ("qst-ca-" + std::to_string(::getpid()) + ".pem")),
        sim({"--task-seconds", "0", "--cert-out", caFile.string()}),
        sandbox(sim) {}
  // The destructor body runs before the members are destroyed, so the file is removed while the
  // simulator is still running.
  ~SimCacert() override { std::filesystem::remove(caFile); }
  // Saved certificates are named after the instance's GUID, read here from the raw inventory
  // record.
  std::string guidOf(const std::string& name) {
    auto answer = sim.Get("/v1/resource_instances/" + e2e::PathEscape(sim.Crn(name)));
    return json::parse(answer.body)["guid"];
  }
  std::filesystem::path caFile;
  e2e::Sim sim;
  e2e::SimSandbox sandbox;
};

TEST_F(SimCacert, PrintsOrSavesTheDeploymentsAuthority) {
  // The expected output is the file the simulator wrote, and cacert prints it followed by a
  // newline.
  const std::string pem = e2e::ReadFile(caFile);
  ASSERT_TRUE(pem.starts_with("-----BEGIN CERTIFICATE-----")) << pem;
  EXPECT_RUN(sandbox.Run({"cacert", "demo-postgres"}), pem + "\n", "", 0);

  // Into the default root, created on the way; a second save replaces the file.
  const std::string guid = guidOf("demo-postgres");
  const auto root = sandbox.Home() / ".norvalecloud" / "plugins" / "qst" / "qstcerts";
  // The first pass checks that the missing directory is created; the second checks that an
  // existing file is overwritten with the same content.
  for (int i = 0; i < 2; ++i) {
    EXPECT_RUN(sandbox.Run({"deployment-cacert", "demo-postgres", "--save"}),
               "Certificate written to " + (root / guid).string() + "\n", "", 0);
    EXPECT_EQ(e2e::ReadFile(root / guid), pem);
  }
  // CERTROOT defined but empty: the current directory.
  sandbox.env["CERTROOT"] = "";
  // With CERTROOT empty, the message shows a bare GUID, a path relative to the run's working
  // directory, which is the sandbox home.
  EXPECT_RUN(sandbox.Run({"cacert", "demo-redis", "-s", "-u", "admin"}),
             "Certificate written to " + guidOf("demo-redis") + "\n", "", 0);
  EXPECT_EQ(e2e::ReadFile(sandbox.Home() / guidOf("demo-redis")), pem);
}

TEST_F(SimCacert, Failures) {
  EXPECT_RUN(sandbox.Run({"cacert"}), "FAILED\nNeed a name or id for the instance\n\n", "", 1);
  // A users answer whose connection carries no certificate makes cacert fail with "No
  // certificate".
  sim.Fault(
      {{"route", "/v4/norvale/deployments/" + e2e::PathEscape(sim.Crn("demo-etcd")) + "/users"},
       {"status", 200},
       {"body", R"({"connection":{"grpc":{"scheme":"https"}}})"}});
  EXPECT_RUN(sandbox.Run({"cacert", "demo-etcd"}), "FAILED\nNo certificate\n\n", "", 1);
  sim.Fault(
      {{"route", "/v4/norvale/deployments/" + e2e::PathEscape(sim.Crn("demo-etcd")) + "/users"},
       {"status", 404},
       {"body", "no such user"}});
  // A 404 from the users route is printed bare, with the raw body as its message.
  EXPECT_RUN(sandbox.Run({"cacert", "demo-etcd", "-u", "nobody-here"}),
             "Error response from server. Status code: 404; message: no such user\n", "", 1);
}

// ---- tasks

class SimTasks : public SimReads {
 protected:
  // The seeded tasks of demo-postgres by description and status.
  // The task list of demo-postgres as the simulator holds it.
  json tasks() {
    // The raw task list, read from the deployment's tasks route.
    return service("/deployments/" + e2e::PathEscape(sim.Crn("demo-postgres")) + "/tasks")["tasks"];
  }
  // Returns the first task with this description and status, or a null json when there is none.
  // Callers rely on each pair they ask for being seeded once.
  json seeded(const std::string& description, const std::string& status) {
    const json list = tasks();
    for (const auto& t : list) {
      if (t["description"] == description && t["status"] == status) return t;
    }
    return {};
  }
  // The plug-in shows times to the second: keep the first 19 characters, the date and time, and
  // append Z, dropping fractions and offsets.
  static std::string shown(const json& time) { return time.get<std::string>().substr(0, 19) + "Z"; }
  // The key/value table that task-show prints for one task. The Location row appears only for a
  // redirected task.
  std::string taskTable(const json& t, const std::string& location = "") {
    std::vector<std::vector<std::string>> rows{
        {"Key", "Value"},
        {"ID", t["id"]},
        {"Deployment ID", t["deployment_id"]},
        {"Description", t["description"]},
        {"Created At", shown(t["created_at"])},
        {"Status", t["status"]},
        {"Progress Percentage", std::to_string(t["progress_percent"].get<int>())}};
    if (!location.empty()) rows.push_back({"Location", location});
    return e2e::Table(rows);
  }
};

TEST_F(SimTasks, TasksListsNewestFirst) {
  const json scale = seeded("Scaling group member", "failed");
  const json provision = seeded("Provisioning deployment", "completed");
  const std::string crn = sim.Crn("demo-postgres");
  std::vector<json> backups;
  const json list = tasks();
  for (const auto& t : list) {
    if (t["description"] == "Creating an on-demand backup") backups.push_back(t);
  }
  ASSERT_EQ(backups.size(), 2u);
  // The restarted backup task is the later of the two.
  if (backups[0]["created_at"] < backups[1]["created_at"]) std::swap(backups[0], backups[1]);
  // The order assumes same-format timestamps, for which json's string comparison above agrees with
  // time order. Expected order: failed scale, newer backup, older backup, provision.
  std::vector<std::vector<std::string>> rows{
      {"ID", "Description", "Status", "Progress", "Created"}};
  for (const json& t : {scale, backups[0], backups[1], provision}) {
    rows.push_back({t["id"], t["description"], t["status"],
                    std::to_string(t["progress_percent"].get<int>()), shown(t["created_at"])});
  }
  EXPECT_RUN(sandbox.Run({"tasks", "demo-postgres"}), e2e::Table(rows), "", 0);

  // The full command name given the CRN returns the same four tasks as JSON, in the same order.
  auto listed = sandbox.Run({"deployment-tasks-list", crn, "--json"});
  EXPECT_EQ(listed.status, 0);
  const json parsed = json::parse(listed.out);
  ASSERT_EQ(parsed["tasks"].size(), 4u);
  EXPECT_EQ(parsed["tasks"][0]["id"], scale["id"]);
  EXPECT_EQ(parsed["tasks"][3]["id"], provision["id"]);

  EXPECT_RUN(sandbox.Run({"tasks"}), "FAILED\nNeed a name or id for the instance\n\n", "", 1);
  // The injected body becomes the message under FAILED.
  sim.Fault({{"route", "/v4/norvale/deployments"}, {"status", 500}, {"body", "broken"}});
  EXPECT_RUN(sandbox.Run({"tasks", "demo-postgres"}),
             "FAILED\nError response from server. Status code: 500; message: broken\n\n", "", 1);
}

TEST_F(SimTasks, TaskShowOfSettledAndRedirectedTasks) {
  const json scale = seeded("Scaling group member", "failed");
  const json provision = seeded("Provisioning deployment", "completed");
  // Tasks that have already ended are shown once, without waiting.
  for (const json& t : {scale, provision}) {
    const std::string id = t["id"];
    EXPECT_RUN(sandbox.Run({"task-show", id}), "Retrieving task " + id + "...\nOK\n" + taskTable(t),
               "", 0);
  }
  // A backup task the service restarted answers See Other, pointing at the new task.
  const std::string id = sim.World()["scenarios"]["restarted_task"]["id"];
  // Of the two backup tasks, the one with the scenario's ID is the old task; the other is its
  // restart.
  json old, restarted;
  const json list = tasks();
  for (const auto& t : list) {
    if (t["description"] != "Creating an on-demand backup") continue;
    (t["id"] == id ? old : restarted) = t;
  }
  ASSERT_FALSE(old.is_null());
  ASSERT_FALSE(restarted.is_null());
  // The table is the old task's, with a Location row holding the new task's absolute URL on the
  // simulator's base, its ID escaped as one path segment.
  EXPECT_RUN(sandbox.Run({"task", id}),
             "Retrieving task " + id + "...\nOK\n" +
                 taskTable(old, sim.BaseUrl() + "/v4/norvale/tasks/" +
                                    e2e::PathEscape(restarted["id"].get<std::string>())),
             "", 0);
  auto asJson = sandbox.Run({"task", id, "--json"});
  EXPECT_EQ(asJson.status, 0);
  // As JSON, the old task is wrapped unchanged under "task".
  EXPECT_EQ(json::parse(asJson.out), json({{"task", old}}));
}

TEST_F(SimTasks, TaskShowFailures) {
  // A second argument is a usage error. The help text goes to standard output and the exit status
  // is 1.
  EXPECT_RUN(sandbox.Run({"task-show", "a", "b"}),
             "FAILED\nIncorrect usage. Command only accepts one argument.\n\n"
             "NAME:\n   task-show - Show information about a specified task (and wait on it if "
             "running)\n\nUSAGE:\n   norvalecloud qst task <taskid>\n\nOPTIONS:\n"
             "   --json, -j    Results as JSON\n   --nowait, -n  Do not wait for command "
             "completion\n\n",
             "", 1);
  const std::string crn = sim.Crn("demo-postgres");
  // An ID built from the deployment's CRN without its last character plus "task:nope", for which
  // the simulator holds no task and answers 404.
  const std::string unknown = crn.substr(0, crn.size() - 1) + "task:nope";
  EXPECT_RUN(sandbox.Run({"task", unknown}),
             "Retrieving task " + unknown +
                 "...\nFAILED\nError response from server. Status code: "
                 "404; message: Task " +
                 unknown + " not found\n\n",
             "", 1);
  // With QDS_API removed from the environment, a bare ID such as task-1 is refused as a malformed
  // CRN.
  sandbox.env.erase("QDS_API");
  EXPECT_RUN(sandbox.Run({"task", "task-1"}),
             "Retrieving task task-1...\nFAILED\nGiven CRN is in an invalid format\n\n", "", 1);
}

// A task that is still running is followed until it ends.
TEST(SimTaskWait, TaskShowFollowsARunningTask) {
  // Tasks last 600 simulated seconds, so the new task is still queued when task-show first looks.
  e2e::Sim sim({"--task-seconds", "600"});
  e2e::SimSandbox sandbox(sim);
  // --nowait returns as soon as the task exists, with the task in the JSON.
  auto started = sandbox.Run({"backup-now", "demo-mongodb", "--nowait", "--json"});
  ASSERT_EQ(started.status, 0) << started.out;
  const std::string id = nlohmann::json::parse(started.out)["task"]["id"];
  // The simulator's clock moves past the task's end once the command has
  // looked at the task for the first time.
  std::thread mover([&] {
    // Checks the request log up to 100 times at 20 ms intervals, about two seconds. After the
    // first task GET it moves the clock 700 seconds, past the task's 600.
    for (int i = 0; i < 100; ++i) {
      const auto requests = sim.Requests();
      if (std::count_if(requests.begin(), requests.end(), [](const std::string& r) {
            return r.starts_with("GET /v4/norvale/tasks/");
          }) > 0) {
        sim.Advance(700);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  // task-show prints the table at its first look, then again once the task has ended.
  auto shown = sandbox.Run({"task-show", id});
  mover.join();
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.err, "");
  // The row between the two tables keeps the column widths: the 19-character key column plus 3,
  // and an empty value plus 3, give 25 spaces.
  const std::string blank(25, ' ');
  EXPECT_TRUE(shown.out.ends_with("Status                queued   \nProgress Percentage   0   \n" +
                                  blank +
                                  "\nStatus                completed   \n"
                                  "Progress Percentage   100   \n"))
      << shown.out;
  // "Key" padded to the 19-character key column follows the progress text and OK.
  EXPECT_TRUE(shown.out.starts_with("Retrieving task " + id + "...\nOK\nKey  ")) << shown.out;
}

}  // namespace
