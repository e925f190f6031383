#include "sim_fixture.hpp"

namespace sim::testing {
namespace {

class DataServiceTest : public SimFixture {};

TEST_F(DataServiceTest, UserCreationRunsAsATaskAndThenHolds) {
  const std::string users = Deployment("demo-postgres") + "/users";
  auto started = Post(users, {{"user", {{"username", "bob"}, {"password", "secretsecret1"}}}});
  ASSERT_EQ(started->status, 202) << started->body;
  const Json task = Body(started)["task"];
  EXPECT_EQ(task["status"], "queued");
  EXPECT_EQ(task["progress_percent"], 0);
  EXPECT_EQ(task["deployment_id"], Crn("demo-postgres"));
  EXPECT_EQ(task["created_at"], "2025-03-01T10:00:00.000Z");
  const std::string id = task["id"];

  Advance(1.5);  // half of the default three seconds
  EXPECT_EQ(Task(id)["status"], "running");
  EXPECT_EQ(Task(id)["progress_percent"], 50);
  EXPECT_EQ(Body(Get(users))["users"].size(), 1u);  // not yet applied

  Advance(1.5);
  EXPECT_EQ(Task(id)["status"], "completed");
  EXPECT_EQ(Task(id)["progress_percent"], 100);
  EXPECT_EQ(Body(Get(users))["users"], Json::parse(R"([{"username":"admin"},{"username":"bob"}])"));

  auto twice = Post(users, {{"user", {{"username", "bob"}, {"password", "secretsecret1"}}}});
  EXPECT_EQ(twice->status, 422);
  EXPECT_EQ(Body(twice)["errors"], "User 'bob' already exists");

  // The deployment's task list holds the new task after the seeded history.
  const Json tasks = Body(Get(Deployment("demo-postgres") + "/tasks"))["tasks"];
  EXPECT_EQ(tasks.back()["id"], id);
}

TEST_F(DataServiceTest, FailingInputsEndTheirTaskFailedWithoutChange) {
  auto user = Post(Deployment("demo-redis") + "/users",
                   {{"user", {{"username", "fail"}, {"password", "secretsecret1"}}}});
  auto backup =
      client_->Post(Deployment("demo-broken") + "/backups", Auth(), "", "application/json");
  ASSERT_EQ(user->status, 202);
  ASSERT_EQ(backup->status, 202) << backup->body;
  const std::size_t backups = Body(Get(Deployment("demo-broken") + "/backups"))["backups"].size();
  Advance(3);
  for (const std::string id : {Body(user)["task"]["id"], Body(backup)["task"]["id"]}) {
    const Json t = Task(id);
    EXPECT_EQ(t["status"], "failed");
    EXPECT_LT(t["progress_percent"], 100);
  }
  EXPECT_EQ(Body(Get(Deployment("demo-redis") + "/users"))["users"].size(), 1u);
  EXPECT_EQ(Body(Get(Deployment("demo-broken") + "/backups"))["backups"].size(), backups);
}

TEST_F(DataServiceTest, ChangesApplyWhenTheirTaskCompletes) {
  const std::string etcd = Deployment("demo-etcd");
  const std::string pg = Deployment("demo-postgres");
  ASSERT_EQ(
      Patch(etcd + "/groups/member", {{"group", {{"memory", {{"allocation_mb", 6144}}}}}})->status,
      202);
  ASSERT_EQ(Post(pg + "/whitelists/ip_addresses",
                 {{"ip_address", {{"address", "10.1.2.0/24"}, {"description", "lab"}}}})
                ->status,
            202);
  ASSERT_EQ(Delete(pg + "/whitelists/ip_addresses/" + Enc("198.51.100.7"))->status, 202);
  ASSERT_EQ(Patch(pg + "/configuration", {{"max_connections", 300}})->status, 202);
  ASSERT_EQ(client_->Post(pg + "/backups", Auth(), "", "application/json")->status, 202);
  const std::size_t backups = Body(Get(pg + "/backups"))["backups"].size();
  Advance(3);

  EXPECT_EQ(Body(Get(etcd + "/groups"))["groups"][0]["memory"]["allocation_mb"], 6144);
  EXPECT_EQ(Body(Get(pg + "/whitelists/ip_addresses"))["ip_addresses"],
            Json::parse(R"([{"address":"203.0.113.0/24","description":"office network"},
                            {"address":"10.1.2.0/24","description":"lab"}])"));
  EXPECT_EQ(Body(Get(pg + "/configuration"))["configuration"]["max_connections"], 300);
  const Json list = Body(Get(pg + "/backups"))["backups"];
  ASSERT_EQ(list.size(), backups + 1);
  EXPECT_EQ(list.back()["type"], "on_demand");
  EXPECT_EQ(Body(Get("/v4/norvale/backups/" + Enc(list.back()["id"])))["backup"]["id"],
            list.back()["id"]);
}

TEST_F(DataServiceTest, InvalidRequestsAnswerWithTheServiceText) {
  const std::string pg = Deployment("demo-postgres");
  const std::string etcd = Deployment("demo-etcd");
  struct Case {
    std::function<httplib::Result()> send;
    int status;
    std::string errors;
  };
  const std::vector<Case> cases = {
      {[&] {
         return Patch(etcd + "/groups/member", {{"group", {{"cpu", {{"allocation_count", 6}}}}}});
       },
       422, "The cpu allocation of group member cannot be changed"},
      {[&] {
         return Patch(etcd + "/groups/member",
                      {{"group", {{"memory", {{"allocation_mb", 3100}}}}}});
       },
       422, "The memory allocation of group member must be a multiple of 384 mb"},
      {[&] {
         return Patch(etcd + "/groups/nope", {{"group", {{"memory", {{"allocation_mb", 3072}}}}}});
       },
       404, "Group 'nope' not found"},
      {[&] {
         return Post(pg + "/users", {{"user", {{"username", "eve"}, {"password", "short"}}}});
       },
       422, "Password must be at least 10 characters long"},
      {[&] { return Delete(pg + "/users/admin"); }, 422,
       "The administrator user 'admin' cannot be deleted"},
      {[&] {
         return Patch(pg + "/users/nobody", {{"user", {{"password", "secretsecret1"}}}});
       },
       404, "User 'nobody' not found"},
      {[&] {
         return Post(pg + "/whitelists/ip_addresses",
                     {{"ip_address", {{"address", "10.0.0.0/33"}, {"description", "x"}}}});
       },
       422, "Invalid IP address or range: '10.0.0.0/33'"},
      {[&] { return Delete(pg + "/whitelists/ip_addresses/10.9.9.9"); }, 404,
       "Address 10.9.9.9 is not on the allowlist"},
      {[&] {
         return Patch(pg + "/configuration", {{"max_connections", 10}});
       },
       422, "max_connections must be an integer of at least 115"},
      {[&] {
         return Patch(etcd + "/configuration", {{"a", 1}});
       },
       422, "Configuration changes are not supported for etcd deployments"},
      {[&] { return Get("/v4/norvale/deployments/" + Enc("crn:v1:nothing")); }, 404,
       "Deployment crn:v1:nothing not found"},
      {[&] { return Get("/v4/norvale/deployables/db2/groups"); }, 404,
       "Unknown deployable type 'db2'"},
      {[&] {
         return Post(pg + "/whitelists/ip_addresses", {{"ip_address", "10.0.0.1"}});
       },
       422, "The request body must hold an \"ip_address\" object"},
      {[&] {
         return Patch(pg + "/users/admin", {{"user", 1}});
       },
       422, "The request body must hold a \"user\" object"},
      {[&] { return Patch(etcd + "/groups/member", Json::array()); }, 422,
       "The request body must hold a \"group\" object"},
      {[&] { return client_->Post(pg + "/users", Auth(), "{", "application/json"); }, 400,
       "The request body is not valid JSON"},
      {[&] { return Post(pg + "/users/admin/connections", Json::array()); }, 422,
       "The request body must be a JSON object"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto r = cases[i].send();
    EXPECT_EQ(r->status, cases[i].status) << i << " " << r->body;
    EXPECT_EQ(Body(r)["errors"], cases[i].errors) << i;
  }
}

TEST_F(DataServiceTest, ConnectionsPlaceTheTemplateValues) {
  const std::string cxn = Deployment("demo-postgres") + "/users/admin/connections";
  const Json plain = Body(Get(cxn))["connection"];
  EXPECT_EQ(plain["postgres"]["authentication"]["password"], "$PASSWORD");

  auto posted = Post(cxn, {{"password", "s3cret pw"}, {"certificate_root", "/tmp/certs"}});
  ASSERT_EQ(posted->status, 200) << posted->body;
  const Json c = Body(posted)["connection"];
  const std::string name = c["cli"]["certificate"]["name"];
  EXPECT_EQ(c["cli"]["bin"], "psql");
  EXPECT_EQ(c["cli"]["environment"]["PGPASSWORD"], "s3cret pw");
  EXPECT_EQ(c["cli"]["environment"]["PGSSLROOTCERT"], "/tmp/certs/" + name);
  EXPECT_NE(c["postgres"]["composed"][0].get<std::string>().find("admin:s3cret%20pw@"),
            std::string::npos);
  EXPECT_EQ(c["postgres"]["database"], "defaultdb");
  const std::string pem = c["cli"]["certificate"]["certificate_base64"];
  EXPECT_EQ(pem.rfind("LS0tLS1CRUdJTiBDRVJUSUZJQ0FURS0tLS0t", 0),
            0u);  // "-----BEGIN CERTIFICATE-----"

  // Every type composes its own sections and client.
  const std::vector<std::tuple<std::string, std::string, std::string>> types = {
      {"demo-redis", "rediss", "redis-cli"},
      {"demo-mongodb", "mongodb", "mongosh"},
      {"demo-etcd", "grpc", "etcdctl"},
      {"demo-elasticsearch", "https", "curl"},
      {"demo-rabbitmq", "amqps", "rabbitmqadmin"},
      {"demo-cassandra", "unknown", "curl"}};
  for (const auto& [deployment, section, bin] : types) {
    const Json conn = Body(Get(Deployment(deployment) + "/users/admin/connections"))["connection"];
    EXPECT_TRUE(conn.contains(section)) << deployment;
    EXPECT_EQ(conn["cli"]["bin"], bin) << deployment;
    EXPECT_TRUE(conn["cli"]["arguments"][0].is_array()) << deployment;
  }
  EXPECT_EQ(Body(Get(Deployment("demo-redis") +
                     "/users/admin/connections"))["connection"]["rediss"]["database"],
            0);
}

TEST_F(DataServiceTest, RestartedTaskAnswersSeeOtherWithItsOldRecord) {
  const std::string old = world_["scenarios"]["restarted_task"]["id"];
  auto r = Get("/v4/norvale/tasks/" + Enc(old));
  ASSERT_EQ(r->status, 303);
  EXPECT_EQ(Body(r)["task"]["id"], old);
  // The client library hands the Location value over decoded.
  const std::string prefix = "/v4/norvale/tasks/";
  const std::string location = r->get_header_value("Location");
  ASSERT_EQ(location.rfind(prefix, 0), 0u);
  auto final = Get(prefix + Enc(location.substr(prefix.size())));
  ASSERT_EQ(final->status, 200) << location << " " << final->body;
  EXPECT_NE(Body(final)["task"]["id"], old);
  EXPECT_EQ(Body(final)["task"]["status"], "completed");

  auto unknown = Get("/v4/norvale/tasks/" + Enc(old + "0"));
  EXPECT_EQ(unknown->status, 404);
  EXPECT_TRUE(Body(unknown)["errors"].is_string());
}

// Which answer a path gets before any handler runs: unknown paths, wrong methods, and
// the lookups that come first (an unknown deployment or user wins over a wrong method).
TEST_F(DataServiceTest, RoutesAnswerUnknownPathsAndWrongMethods) {
  const std::string pg = Deployment("demo-postgres");
  const std::string nothing = "/v4/norvale/deployments/" + Enc("crn:v1:nothing");
  struct Case {
    std::string method, path;
    int status;
    std::string errors;  // empty: a success answer holding `key`
    std::string key;
  };
  const std::vector<Case> cases = {
      {"GET", "/v4/norvale/deployables", 200, "", "deployables"},
      {"GET", pg, 200, "", "deployment"},
      {"GET", pg + "/users/admin/connections", 200, "", "connection"},
      {"GET", pg + "/tasks", 200, "", "tasks"},
      {"GET", "/v4/norvale", 404, "No such resource: /v4/norvale", ""},
      {"GET", "/v4/norvale/", 404, "No such resource: /v4/norvale/", ""},
      {"GET", "/v4/norvale/deployables/", 404, "No such resource: /v4/norvale/deployables/", ""},
      {"GET", "/v4/norvale/deployments", 404, "No such resource: /v4/norvale/deployments", ""},
      {"GET", pg + "/whitelists", 404, "No such resource: " + pg + "/whitelists", ""},
      {"GET", pg + "/users/admin/extra", 404, "No such resource: " + pg + "/users/admin/extra", ""},
      {"GET", pg + "/groups/member/x", 404, "No such resource: " + pg + "/groups/member/x", ""},
      {"GET", "/v4/norvale/tasks/a/b", 404, "No such resource: /v4/norvale/tasks/a/b", ""},
      {"PUT", pg, 405, "Method PUT is not allowed on " + pg, ""},
      {"DELETE", pg + "/backups", 405, "Method DELETE is not allowed on " + pg + "/backups", ""},
      {"DELETE", pg + "/whitelists/ip_addresses", 405,
       "Method DELETE is not allowed on " + pg + "/whitelists/ip_addresses", ""},
      {"PUT", pg + "/users/admin/connections", 405,
       "Method PUT is not allowed on " + pg + "/users/admin/connections", ""},
      {"GET", pg + "/users/admin", 405, "Method GET is not allowed on " + pg + "/users/admin", ""},
      {"GET", pg + "/groups/nope", 405, "Method GET is not allowed on " + pg + "/groups/nope", ""},
      {"POST", "/v4/norvale/tasks/x", 405, "Method POST is not allowed on /v4/norvale/tasks/x", ""},
      {"OPTIONS", "/v4/norvale/backups/x", 405,
       "Method OPTIONS is not allowed on /v4/norvale/backups/x", ""},
      // Below deployables only reads exist, whatever the rest of the path.
      {"POST", "/v4/norvale/deployables/x/y/z", 405,
       "Method POST is not allowed on /v4/norvale/deployables/x/y/z", ""},
      // An unknown deployment answers first, whatever follows and whatever the method.
      {"GET", nothing + "/anything/else", 404, "Deployment crn:v1:nothing not found", ""},
      {"PUT", nothing, 404, "Deployment crn:v1:nothing not found", ""},
      {"GET", "/v4/norvale/deployments//users", 404, "Deployment  not found", ""},
      // So does an unknown user, before the method is looked at.
      {"GET", pg + "/users/nobody", 404, "User 'nobody' not found", ""},
      {"GET", pg + "/users/", 404, "User '' not found", ""},
      {"GET", pg + "/users//connections", 422, "A user name is required", ""},
  };
  for (const Case& c : cases) {
    httplib::Request req;
    req.method = c.method;
    req.path = c.path;
    req.headers = Auth();
    auto r = client_->send(req);
    ASSERT_TRUE(r) << c.method << " " << c.path;
    EXPECT_EQ(r->status, c.status) << c.method << " " << c.path << " " << r->body;
    if (c.errors.empty()) {
      EXPECT_TRUE(Body(r).contains(c.key)) << c.method << " " << c.path << " " << r->body;
    } else {
      const std::string expected = Json{{"errors", c.errors}}.dump();
      EXPECT_EQ(r->body, expected) << c.method << " " << c.path;
    }
  }
}

TEST_F(DataServiceTest, DeployablesHaveOnePreferredVersionEach) {
  const Json list = Body(Get("/v4/norvale/deployables"))["deployables"];
  ASSERT_EQ(list.size(), 6u);
  for (const auto& d : list) {
    int preferred = 0;
    for (const auto& v : d["versions"]) preferred += v["is_preferred"].get<bool>();
    EXPECT_EQ(preferred, 1) << d["type"];
  }
  const Json groups = Body(Get("/v4/norvale/deployables/postgresql/groups"))["groups"];
  EXPECT_EQ(groups[0]["memory"]["allocation_mb"], groups[0]["memory"]["minimum_mb"]);
}

}  // namespace
}  // namespace sim::testing
