// The database user, IP allowlist, scaling-group and deployable commands, run
// as the host tool runs them, against the service simulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "e2e/sim_fixture.hpp"

namespace {

using nlohmann::json;

// Expected output when a user command gets too few or too many positional arguments; it is shared
// by the create, password and delete cases below.
constexpr const char* kNeedUser = "FAILED\nNeed a name or id for the instance and a username\n\n";

// Each test gets a fresh simulator and a sandbox that runs the host tool against it. Expectations
// are built from the simulator's own state, read with service and task, so they follow whatever
// data the simulator holds.
class SimUsersGroups : public ::testing::Test {
 protected:
  // Reads the simulator directly, without the tool, and parses the body; the tests use it to learn
  // what the service holds and build the exact text the tool should print.
  json service(const std::string& path) { return json::parse(sim.Get("/v4/norvale" + path).body); }
  // The CRN is escaped as one path segment, so any slashes or colons in it cannot split the route;
  // bodyOf targets are compared against this exact string.
  std::string deploymentPath(const std::string& name) {
    return "/v4/norvale/deployments/" + e2e::PathEscape(sim.Crn(name));
  }

  // The newest task of the deployment with this description, as it is now.
  json task(const std::string& name, const std::string& description) {
    // A null result means no task matched so far; the loop keeps the latest created_at, and on
    // equal timestamps a later entry in the list wins because of >=.
    json found;
    const json tasks = service("/deployments/" + e2e::PathEscape(sim.Crn(name)) + "/tasks");
    for (const auto& t : tasks["tasks"]) {
      if (t["description"] == description &&
          (found.is_null() || t["created_at"] >= found["created_at"])) {
        found = t;
      }
    }
    // EXPECT rather than ASSERT, so a missing task fails the test but still returns null and lets
    // the remaining checks report too.
    EXPECT_FALSE(found.is_null()) << "no task " << description << " on " << name;
    return found;
  }

  // Status and progress are passed in rather than read from t, because t is the task as it is now
  // while the tool prints it as it was at launch. Created At keeps the first 19 characters (up to
  // the seconds) and appends Z, dropping any fraction or offset.
  static std::string taskTable(const json& t, const std::string& status, int progress) {
    return e2e::Table({{"Key", "Value"},
                       {"ID", t["id"]},
                       {"Deployment ID", t["deployment_id"]},
                       {"Description", t["description"]},
                       {"Created At", t["created_at"].get<std::string>().substr(0, 19) + "Z"},
                       {"Status", status},
                       {"Progress Percentage", std::to_string(progress)}});
  }

  // The launch sequence of a task that was queued when started and completed
  // at the first poll.
  static std::string launchedAndWaited(const std::string& message, const json& t) {
    // The waiting form prints the queued table, then a second table with blank headings holding
    // the final status and 100 percent, then OK.
    return message + "\n\n" + taskTable(t, "queued", 0) +
           e2e::Table({{"", ""}, {"Status", "completed"}, {"Progress Percentage", "100"}}) + "OK\n";
  }

  // Without waiting, the tool prints the queued table and a hint naming the task id to show later.
  static std::string launchedNoWait(const std::string& message, const json& t) {
    return message + "\n\n" + taskTable(t, "queued", 0) +
           "\nTo monitor the progress of this task run:\nnorvalecloud qst task-show " +
           t["id"].get<std::string>() + "\n";
  }

  // The body of the one request whose method is `method` and whose target is
  // `target`.
  static json bodyOf(const std::vector<json>& requests, const std::string& method,
                     const std::string& target) {
    // All matches are collected so a duplicate request fails the count check instead of hiding
    // behind the first one.
    std::vector<json> found;
    for (const auto& r : requests) {
      if (r["method"] == method && r["target"] == target) found.push_back(r);
    }
    EXPECT_EQ(found.size(), 1u) << method << " " << target;
    // Returning null after a failed count makes the caller's comparison fail as well, with the
    // method and target already reported.
    if (found.size() != 1) return nullptr;
    const std::string body = found[0]["body"];
    // A request with no body (such as a DELETE) gives a null json, which is what the allowlist
    // delete checks compare against.
    return body.empty() ? json() : json::parse(body);
  }

  // sim must be declared before sandbox: members are built in declaration order and sandbox is
  // constructed from sim.
  e2e::Sim sim;
  e2e::SimSandbox sandbox{sim};
};

// ---- database users

TEST_F(SimUsersGroups, UserCreateFollowsItsTaskToTheEnd) {
  // Drains requests recorded so far, so bodyOf later sees only the requests this run made.
  sim.TakeServiceRequests();
  auto run = sandbox.Run({"user-create", "demo-postgres", "alice", "password123"});
  // The task is fetched after the run so the newest one with this description is the one the
  // command started.
  const json t = task("demo-postgres", "Creating database user alice");
  EXPECT_RUN(run, launchedAndWaited("The user is being created with this task:", t), "", 0);
  EXPECT_EQ(bodyOf(sim.TakeServiceRequests(), "POST", deploymentPath("demo-postgres") + "/users"),
            json({{"user", {{"username", "alice"}, {"password", "password123"}}}}));

  // A user the service fails to create: the failed task, then the error.
  auto failed = sandbox.Run({"deployment-user-create", "demo-postgres", "fail", "password123"});
  const json f = task("demo-postgres", "Creating database user fail");
  // A failed task prints the queued table, a blank line, the failed table with the task's own
  // progress, then the error, and exits with 1.
  EXPECT_RUN(failed,
             "The user is being created with this task:\n\n" + taskTable(f, "queued", 0) + "\n" +
                 taskTable(f, "failed", f["progress_percent"]) +
                 "FAILED\nTask failed to complete.\n\n",
             "", 1);
}

TEST_F(SimUsersGroups, UserPasswordAsksTwiceBeforeAnyRequest) {
  sim.TakeServiceRequests();
  // The first answer has leading spaces; the expected body holds the password without them, and
  // both prompts appear before any launch output.
  auto run = sandbox.Run({"user-password", "demo-postgres", "admin", "--nowait"},
                         "  newpassword1\nnewpassword1\n");
  const json t = task("demo-postgres", "Changing the password of database user admin");
  EXPECT_RUN(run,
             "User Password>> \nConfirm User Password>> \n" +
                 launchedNoWait("The user's password is being changed with this task:", t),
             "", 0);
  // Only the password travels in the body; the user name is in the path.
  EXPECT_EQ(
      bodyOf(sim.TakeServiceRequests(), "PATCH", deploymentPath("demo-postgres") + "/users/admin"),
      json({{"user", {{"password", "newpassword1"}}}}));
}

TEST_F(SimUsersGroups, UserPasswordQuestionsThatFailSendNothing) {
  sim.TakeServiceRequests();
  // Each case pairs arguments and standard input with the full expected text; every case should
  // exit 1 before contacting the service.
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string out;
  } cases[] = {
      {{"deployment-user-create", "demo-postgres", "bob"},
       "secret-one\nsecret-two\n",
       "User Password>> \nConfirm User Password>> \nFAILED\nPasswords do not match\n\n"},
      {{"deployment-user-password", "demo-postgres", "admin"},
       "",
       "User Password>> \nFAILED\nCould not read from input: EOF\n\n"},
      {{"deployment-user-create", "demo-postgres", "bob", "--json"},
       "secret-one\n",
       "User Password>> \nConfirm User Password>> \nFAILED\nCould not read from input: EOF\n\n"},
      {{"user-create", "demo-postgres"}, "", kNeedUser},
      {{"user-password", "demo-postgres", "a", "b", "c"}, "", kNeedUser},
      {{"user-delete", "demo-postgres", "a", "b"}, "", kNeedUser},
  };
  // The second case gets empty input, so the first prompt hits EOF; the third answers once, so the
  // confirmation hits EOF.
  for (const auto& c : cases) {
    // A JSON run says all of it on standard error.
    const bool json = std::find(c.args.begin(), c.args.end(), "--json") != c.args.end();
    // With --json the same text is expected on standard error and standard output must be empty.
    EXPECT_RUN(sandbox.Run(c.args, c.input), json ? "" : c.out, json ? c.out : "", 1);
  }
  // None of the failed question or argument cases may reach the service.
  EXPECT_EQ(sim.TakeServiceRequests().size(), 0u);
}

TEST_F(SimUsersGroups, UserDeleteWithJsonPrintsOnlyTheTask) {
  // ASSERT, since deleting carol is meaningless if her creation failed.
  ASSERT_EQ(sandbox.Run({"user-create", "demo-redis", "carol", "password123"}).status, 0);
  auto run = sandbox.Run({"user-delete", "demo-redis", "carol", "--json", "--nowait"});
  const json t = task("demo-redis", "Deleting database user carol");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // The tool prints the task as it was when queued, so status and progress are reset before
  // comparing.
  json shown = t;
  shown["status"] = "queued";
  shown["progress_percent"] = 0;
  // The plug-in writes fractions of a second without trailing zeros (.740 as .74).
  for (auto& [key, value] : shown.items()) {
    if (!value.is_string()) continue;
    std::string text = value.get<std::string>();
    auto dot = text.find('.');
    // The zone marker is searched only after the dot, so the dashes of the date are never taken
    // for an offset; with no dot the search starts at the end and yields npos.
    auto zone = text.find_first_of("Z+-", dot == std::string::npos ? text.size() : dot);
    // Only fields whose key contains _at and which have both a fraction and a zone marker are
    // rewritten.
    if (dot == std::string::npos || zone == std::string::npos ||
        key.find("_at") == std::string::npos)
      continue;
    // Trailing zeros are stripped back toward the dot: ".740Z" becomes ".74Z". If every digit was
    // zero, end reaches dot+1 and the dot itself goes too, so ".000Z" becomes "Z" right after the
    // seconds.
    auto end = zone;
    while (end > dot + 1 && text[end - 1] == '0') --end;
    if (end == dot + 1) end = dot;
    value = text.substr(0, end) + text.substr(zone);
  }
  EXPECT_EQ(json::parse(run.out), json({{"task", shown}}));
  // The json comparison ignores key order and spacing, so this prefix pins the one-space
  // indentation and id as the first key.
  EXPECT_TRUE(run.out.starts_with("{\n \"task\": {\n  \"id\": ")) << run.out;

  // The service's refusal is the command's error.
  EXPECT_RUN(sandbox.Run({"user-delete", "demo-redis", "admin"}),
             "FAILED\nError response from server. Status code: 422; message: "
             "{\"errors\":\"The administrator user 'admin' cannot be deleted\"}\n\n",
             "", 1);
  // An unknown deployment name fails at lookup, before any user request.
  EXPECT_RUN(sandbox.Run({"user-delete", "nowhere", "admin"}),
             "FAILED\nNothing found matching name nowhere\n\n", "", 1);
}

// ---- IP allowlist

TEST_F(SimUsersGroups, AllowlistListsAddsAndDeletes) {
  // The two seeded entries, in the order the simulator lists them.
  const std::string listed = e2e::Table({{"Address", "Description"},
                                         {"203.0.113.0/24", "office network"},
                                         {"198.51.100.7", "build server"}});
  EXPECT_RUN(sandbox.Run({"wl-ls", "demo-postgres"}), listed, "", 0);
  // The JSON output keeps the service's key order, description before address, with one-space
  // indentation.
  EXPECT_RUN(
      sandbox.Run({"deployment-whitelist-list", "demo-postgres", "-j"}),
      "{\n \"ip_addresses\": [\n  {\n   \"description\": \"office network\",\n"
      "   \"address\": \"203.0.113.0/24\"\n  },\n  {\n   \"description\": \"build server\",\n"
      "   \"address\": \"198.51.100.7\"\n  }\n ]\n}\n",
      "", 0);

  sim.TakeServiceRequests();
  // The description is a single argument; splitting it into two words is a usage error, as
  // AllowlistFailures shows.
  auto added = sandbox.Run({"wl-add", "demo-postgres", "192.0.2.0/28", "CI runners"});
  EXPECT_RUN(added,
             launchedAndWaited("The ip address is being added with this task:",
                               task("demo-postgres", "Adding 192.0.2.0/28 to the allowlist")),
             "", 0);
  EXPECT_EQ(bodyOf(sim.TakeServiceRequests(), "POST",
                   deploymentPath("demo-postgres") + "/whitelists/ip_addresses"),
            json({{"ip_address", {{"description", "CI runners"}, {"address", "192.0.2.0/28"}}}}));

  // The address, slash included, travels as one escaped path segment.
  for (const std::string address : {"203.0.113.0/24", "198.51.100.7", "192.0.2.0/28"}) {
    auto deleted = sandbox.Run({"wl-del", "demo-postgres", address});
    EXPECT_RUN(
        deleted,
        launchedAndWaited("The ip address is being deleted with this task:",
                          task("demo-postgres", "Removing " + address + " from the allowlist")),
        "", 0);
    // The slash in a CIDR address is escaped, so the target has one segment for the address, and
    // the request carries no body.
    EXPECT_EQ(bodyOf(sim.TakeServiceRequests(), "DELETE",
                     deploymentPath("demo-postgres") + "/whitelists/ip_addresses/" +
                         e2e::PathEscape(address)),
              json())
        << address;
  }
  // An empty allowlist prints only the padded header row in table form and an empty object in
  // JSON.
  EXPECT_RUN(sandbox.Run({"wl-ls", "demo-postgres"}), "Address   Description   \n", "", 0);
  EXPECT_RUN(sandbox.Run({"wl-ls", "demo-postgres", "--json"}), "{}\n", "", 0);
}

TEST_F(SimUsersGroups, AllowlistFailures) {
  EXPECT_RUN(sandbox.Run({"wl-ls"}), "FAILED\nNeed a name or id for the instance\n\n", "", 1);
  // Five positional arguments are one too many, so the usage error names all three required
  // values.
  EXPECT_RUN(sandbox.Run({"wl-add", "demo-postgres", "192.0.2.1", "two", "words"}),
             "FAILED\nNeed a name or id for the instance, an ip address, and a description\n\n", "",
             1);
  EXPECT_RUN(sandbox.Run({"wl-del", "demo-postgres"}),
             "FAILED\nNeed a name or id for the instance and an ip address\n\n", "", 1);
  // A failed listing is its message alone.
  sim.Fault({{"route", deploymentPath("demo-postgres") + "/whitelists"},
             {"status", 500},
             {"body", "allowlist store unavailable"}});
  // Unlike most failures here, the failed listing prints the server message without the FAILED
  // line.
  EXPECT_RUN(sandbox.Run({"wl-ls", "demo-postgres"}),
             "Error response from server. Status code: 500; message: allowlist store "
             "unavailable\n",
             "", 1);
  // Deleting an address that is not listed returns the service's 404, shown after FAILED.
  EXPECT_RUN(sandbox.Run({"wl-del", "demo-postgres", "192.0.2.99"}),
             "FAILED\nError response from server. Status code: 404; message: "
             "{\"errors\":\"Address 192.0.2.99 is not on the allowlist\"}\n\n",
             "", 1);
}

// ---- scaling groups

// The group table of the simulator's groups, as the commands print it.
std::string groupTable(const json& groups, const std::string& label) {
  // Builds the expected group text from the service JSON, so tests can compare the tool's output
  // against the simulator's data.
  std::string out;
  auto block = [&](const json& g, const char* resource, const std::string& heading,
                   const char* allocation, const char* minimum, const char* step, bool units) {
    // Each block reads one resource's object; the field names differ between memory/disk (mb) and
    // cpu (count), so they are passed in.
    const json& r = g[resource];
    const std::string u = units ? r["units"].get<std::string>() : "";
    const long long value = r[allocation];
    const long long count = g["count"];
    // The per-member value is integer division by the group count: 8192 over 2 members gives 4096.
    // A group with no members shows "-" rather than dividing by zero.
    const std::string each = count == 0 ? "-" : std::to_string(value / count) + u;
    return e2e::Table({{"+", heading, ""},
                       {"|", "Allocation", std::to_string(value) + u},
                       {"|", "Allocation per " + g["id"].get<std::string>(), each},
                       {"|", "Minimum", std::to_string(r[minimum].get<long long>()) + u},
                       {"|", "Step Size", std::to_string(r[step].get<long long>()) + u},
                       {"|", "Adjustable", r["is_adjustable"].get<bool>() ? "true" : "false"},
                       {"|", "", ""}});
  };
  for (const auto& g : groups["groups"]) {
    out += e2e::Table({{"", ""},
                       {label, g["id"]},
                       {"Count", std::to_string(g["count"].get<long long>())},
                       {"|", ""}});
    if (g.contains("memory")) {
      out += block(g, "memory", "Memory", "allocation_mb", "minimum_mb", "step_size_mb", true);
    }
    // A CPU block appears only when it is adjustable; memory and disk appear whenever present.
    if (g.contains("cpu") && g["cpu"]["is_adjustable"].get<bool>()) {
      out += block(g, "cpu", "CPU", "allocation_count", "minimum_count", "step_size_count", false);
    }
    if (g.contains("disk")) {
      // The Disk heading is padded with spaces and followed by an extra blank line, matching the
      // tool's layout; each group then ends with another newline.
      out += block(g, "disk", "Disk               ", "allocation_mb", "minimum_mb", "step_size_mb",
                   true);
      out += "\n";
    }
    out += "\n";
  }
  return out;
}

TEST_F(SimUsersGroups, GroupsShowsTheGroupTable) {
  // PostgreSQL: memory, an adjustable CPU and disk, written out in full.
  const std::string expected =
      e2e::Table({{"", ""}, {"Group", "member"}, {"Count", "2"}, {"|", ""}}) +
      e2e::Table({{"+", "Memory", ""},
                  {"|", "Allocation", "8192mb"},
                  {"|", "Allocation per member", "4096mb"},
                  {"|", "Minimum", "2048mb"},
                  {"|", "Step Size", "256mb"},
                  {"|", "Adjustable", "true"},
                  {"|", "", ""}}) +
      e2e::Table({{"+", "CPU", ""},
                  {"|", "Allocation", "6"},
                  {"|", "Allocation per member", "3"},
                  {"|", "Minimum", "0"},
                  {"|", "Step Size", "2"},
                  {"|", "Adjustable", "true"},
                  {"|", "", ""}}) +
      e2e::Table({{"+", "Disk               ", ""},
                  {"|", "Allocation", "20480mb"},
                  {"|", "Allocation per member", "10240mb"},
                  {"|", "Minimum", "10240mb"},
                  {"|", "Step Size", "2048mb"},
                  {"|", "Adjustable", "true"},
                  {"|", "", ""}}) +
      "\n\n";
  const std::string pg = "/deployments/" + e2e::PathEscape(sim.Crn("demo-postgres")) + "/groups";
  // Checks groupTable against the literal first, so its later use for MongoDB and etcd rests on a
  // verified helper.
  EXPECT_EQ(groupTable(service(pg), "Group"), expected);
  EXPECT_RUN(sandbox.Run({"groups", "demo-postgres"}), expected, "", 0);

  // MongoDB: three groups, two without members, only one with a CPU.
  const std::string mongo = "/deployments/" + e2e::PathEscape(sim.Crn("demo-mongodb")) + "/groups";
  const std::string mongoTable = groupTable(service(mongo), "Group");
  // The analytics group has no members, so its per-member allocation is the "-" placeholder.
  EXPECT_NE(mongoTable.find("Allocation per analytics   -   \n"), std::string::npos);
  // A CPU that cannot be adjusted is not shown (etcd's).
  const std::string etcd = "/deployments/" + e2e::PathEscape(sim.Crn("demo-etcd")) + "/groups";
  // Precondition for the next check: the seeded etcd group must have a non-adjustable CPU,
  // otherwise the absence of "CPU" would prove nothing.
  ASSERT_FALSE(service(etcd)["groups"][0]["cpu"]["is_adjustable"].get<bool>());
  EXPECT_EQ(groupTable(service(etcd), "Group").find("CPU"), std::string::npos);
  EXPECT_RUN(sandbox.Run({"groups", "demo-etcd"}), groupTable(service(etcd), "Group"), "", 0);
  EXPECT_RUN(sandbox.Run({"deployment-groups", "demo-mongodb"}), mongoTable, "", 0);

  // JSON keeps what the table hides.
  auto asJson = sandbox.Run({"groups", "demo-redis", "--json"});
  EXPECT_EQ(asJson.status, 0);
  EXPECT_EQ(json::parse(asJson.out),
            service("/deployments/" + e2e::PathEscape(sim.Crn("demo-redis")) + "/groups"));
  // JSON output equals the service data; the prefix pins the key order and indentation that the
  // parsed comparison ignores.
  EXPECT_TRUE(asJson.out.starts_with("{\n \"groups\": [\n  {\n   \"id\": \"member\",\n"))
      << asJson.out;
}

TEST_F(SimUsersGroups, GroupsFailures) {
  EXPECT_RUN(sandbox.Run({"groups"}), "FAILED\nNeed a name or id for the instance\n\n", "", 1);
  // A fault without a body yields the simulator's injected-fault message; the error is printed
  // without FAILED.
  sim.Fault({{"route", deploymentPath("demo-postgres") + "/groups"}, {"status", 503}});
  EXPECT_RUN(sandbox.Run({"groups", "demo-postgres"}),
             "Error response from server. Status code: 503; message: "
             "{\"errors\":\"Injected fault: status 503\"}\n",
             "", 1);
}

TEST_F(SimUsersGroups, GroupsSetSendsOnlyTheFlagsGiven) {
  sim.TakeServiceRequests();
  // A group id with no resource flag is rejected locally, as is a missing group id.
  EXPECT_RUN(sandbox.Run({"groups-set", "demo-postgres", "member"}),
             "FAILED\nMust set one or more of --memory <value>, --cpu <value> or --disk "
             "<value>\n\n",
             "", 1);
  EXPECT_RUN(sandbox.Run({"groups-set", "demo-postgres"}),
             "FAILED\nNeed a name or id for the instance and id for group\n\n", "", 1);
  // Neither argument error may send a request.
  EXPECT_EQ(sim.TakeServiceRequests().size(), 0u);

  auto run = sandbox.Run({"deployment-groups-set", "demo-postgres", "member", "--cpu", "8"});
  EXPECT_RUN(run,
             launchedAndWaited("The groups are being set with this task:",
                               task("demo-postgres", "Scaling group member")),
             "", 0);
  const std::string group = deploymentPath("demo-postgres") + "/groups/member";
  // Only the CPU flag was given, so only cpu.allocation_count is in the patch body.
  EXPECT_EQ(bodyOf(sim.TakeServiceRequests(), "PATCH", group),
            json({{"group", {{"cpu", {{"allocation_count", 8}}}}}}));
  auto shown = sandbox.Run({"groups", "demo-postgres"});
  // After the patch, 8 CPUs over the group's members show 4 per member, as with the two-member
  // postgres group in GroupsShowsTheGroupTable.
  EXPECT_NE(shown.out.find("|   Allocation per member   4   \n"), std::string::npos) << shown.out;

  // A zero counts as given; the service judges it.
  sim.TakeServiceRequests();
  // A zero memory value is still sent; the 422 and its message come from the service's minimum
  // check.
  EXPECT_RUN(sandbox.Run({"groups-set", "demo-postgres", "member", "-m", "0"}),
             "FAILED\nError response from server. Status code: 422; message: {\"errors\":\"The "
             "memory allocation of group member must be at least 2048 mb, got 0 mb\"}\n\n",
             "", 1);
  EXPECT_EQ(bodyOf(sim.TakeServiceRequests(), "PATCH", group),
            json({{"group", {{"memory", {{"allocation_mb", 0}}}}}}));

  // Mixes the --memory=value form with short -j and -n, so the run prints the task as JSON without
  // waiting.
  auto both = sandbox.Run(
      {"groups-set", "demo-postgres", "member", "--disk", "22528", "--memory=4096", "-j", "-n"});
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(json::parse(both.out)["task"]["description"], "Scaling group member");
  // Memory and disk are both in the body and cpu is absent, since it was not given.
  EXPECT_EQ(
      bodyOf(sim.TakeServiceRequests(), "PATCH", group),
      json({{"group",
             {{"memory", {{"allocation_mb", 4096}}}, {"disk", {{"allocation_mb", 22528}}}}}}));
}

// ---- deployables

TEST_F(SimUsersGroups, DeployablesShowListsVersionsByType) {
  const json deployables = service("/deployables");
  // Reproduces the filters: with no flag every version is shown; --stable keeps non-deprecated
  // versions; --preferred keeps preferred ones; with both, a version shown by either filter is
  // kept.
  auto expected = [&](bool stable, bool preferred) {
    std::string out;
    for (const auto& d : deployables["deployables"]) {
      out += "Database Type:  " + d["type"].get<std::string>() + "\n";
      std::vector<std::vector<std::string>> rows{{"Version", "Status", "Preferred"}};
      for (const auto& v : d["versions"]) {
        const bool preferredVersion = v["is_preferred"];
        if ((!stable && !preferred) || (stable && v["status"] != "deprecated") ||
            (preferred && preferredVersion)) {
          rows.push_back({v["version"], v["status"], preferredVersion ? "true" : "false"});
        }
      }
      out += e2e::Table(rows) + "\n";
    }
    return out;
  };
  // Pins the helper's unfiltered output for postgresql against literal text before it is trusted
  // for the runs below.
  EXPECT_TRUE(expected(false, false)
                  .starts_with("Database Type:  postgresql\nVersion   Status       Preferred   \n"
                               "15        stable       true   \n14        stable       false   \n"
                               "16        beta         false   \n12        deprecated   false   \n"
                               "\nDatabase Type:  redis\n"));
  EXPECT_RUN(sandbox.Run({"deployables-show"}), expected(false, false), "", 0);
  EXPECT_RUN(sandbox.Run({"deployables-show", "--stable"}), expected(true, false), "", 0);
  EXPECT_RUN(sandbox.Run({"deployables-show", "-p"}), expected(false, true), "", 0);
  EXPECT_RUN(sandbox.Run({"deployables-show", "-s", "-p"}), expected(true, true), "", 0);

  // JSON ignores the filters.
  auto asJson = sandbox.Run({"deployables-show", "-s", "-p", "--json"});
  EXPECT_EQ(asJson.status, 0);
  EXPECT_EQ(json::parse(asJson.out), deployables);

  // The title line is bold yellow when colour is on.
  sandbox.env["NORVALECLOUD_COLOR"] = "true";
  auto coloured = sandbox.Run({"deployables-show"});
  EXPECT_TRUE(coloured.out.starts_with("\x1b[1;33mDatabase Type:  postgresql\x1b[0m\n"))
      << coloured.out;
}

TEST_F(SimUsersGroups, DeployablesShowFailures) {
  // Any positional argument is rejected, even a valid database type.
  EXPECT_RUN(sandbox.Run({"deployables-show", "postgresql"}),
             "FAILED\nThe deployables-show command does not take arguments, just flags\n\n", "", 1);
  sim.Fault({{"route", "/v4/norvale/deployables"}, {"status", 500}, {"body", "down"}});
  EXPECT_RUN(sandbox.Run({"deployables-show"}),
             "FAILED\nError response from server. Status code: 500; message: down\n\n", "", 1);
}

TEST_F(SimUsersGroups, DeployablesGroupsShowEndsWithOK) {
  const json groups = service("/deployables/mongodb/groups");
  // The deployable form uses a different row label and ends with OK, unlike the groups command.
  const std::string expected = groupTable(groups, "Defaults for Group") + "OK\n";
  EXPECT_TRUE(expected.starts_with(e2e::Table({{"", ""}, {"Defaults for Group", "member"}})))
      << expected;
  EXPECT_RUN(sandbox.Run({"deployables-groups-show", "mongodb"}), expected, "", 0);
  // In JSON an allocation the group does not have is written as null.
  auto asJson = sandbox.Run({"deployables-groups-show", "mongodb", "-j"});
  EXPECT_EQ(asJson.status, 0);
  json shown = json::parse(asJson.out);
  // The tool writes absent allocations as null while the service omits them, so nulls are erased
  // before comparing.
  for (auto& group : shown["groups"]) {
    for (const char* resource : {"memory", "cpu", "disk"}) {
      if (group[resource].is_null()) group.erase(resource);
    }
  }
  EXPECT_EQ(shown, groups);
  // analytics has count 0 and its memory object follows the count directly, with cpu written as
  // null.
  EXPECT_NE(asJson.out.find("   \"id\": \"analytics\",\n   \"count\": 0,\n   \"memory\": {"),
            std::string::npos)
      << asJson.out;
  EXPECT_NE(asJson.out.find("\n   \"cpu\": null,\n"), std::string::npos) << asJson.out;

  // For an unknown type the server message comes first, then FAILED and three newlines, all on
  // standard output.
  EXPECT_RUN(sandbox.Run({"deployables-groups-show", "db2"}),
             "Error response from server. Status code: 404; message: "
             "{\"errors\":\"Unknown deployable type 'db2'\"}\nFAILED\n\n\n",
             "", 1);
  EXPECT_RUN(sandbox.Run({"deployables-groups-show"}), "FAILED\nNeed a database type\n\n", "", 1);
}

}  // namespace
