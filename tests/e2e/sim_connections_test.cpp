// deployment-connections against the service simulator: the connection
// tables, the JSON form, the flag checks, and interactive starts of a
// stand-in client program that reports what it was given.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "e2e/sim_fixture.hpp"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

class SimConnections : public ::testing::Test {
 protected:
  // Every test gets a fake client first on PATH and an inherited PGPASSWORD. The client's output
  // then shows which value it actually received.
  SimConnections() {
    // A stand-in for psql on the search path: prints its arguments and the
    // variables the service sets, and ends with $FAKE_STATUS (or is killed by
    // $FAKE_SIGNAL).
    fs::create_directories(bin);
    // kill -$FAKE_SIGNAL $$ signals the script's own shell, so the command sees a client that died
    // from that signal rather than one that exited.
    std::ofstream(bin / "psql") << "#!/bin/sh\n"
                                   "for a in \"$@\"; do echo \"arg:$a\"; done\n"
                                   "echo \"PGPASSWORD=$PGPASSWORD\"\n"
                                   "echo \"PGSSLROOTCERT=$PGSSLROOTCERT\"\n"
                                   "[ -n \"$FAKE_SIGNAL\" ] && kill -$FAKE_SIGNAL $$\n"
                                   "exit ${FAKE_STATUS:-0}\n";
    // Owner read, write and execute: the script must be executable to be started from PATH.
    fs::permissions(bin / "psql", fs::perms::owner_all);
    // Prepended so the fake psql is found before any real one on the inherited path.
    sandbox.env["PATH"] = bin.string() + ":" + sandbox.env["PATH"];
    // The start test expects PGPASSWORD=db-secret, so the command must replace this inherited
    // value, not pass it through.
    sandbox.env["PGPASSWORD"] = "inherited";
  }

  std::string usersPath(const std::string& name) {
    // Ends in a slash so callers can append the user name; a fault on this route also covers every
    // user below it.
    return "/v4/norvale/deployments/" + e2e::PathEscape(sim.Crn(name)) + "/users/";
  }
  // The connection record the service composes for the administrator.
  json composed(const std::string& name, const std::string& user = "admin") {
    // Asks the simulator directly, giving the strings the command should print for that user.
    return json::parse(sim.Get(usersPath(name) + user + "/connections").body)["connection"];
  }
  json composedWithPassword(const std::string& name, const std::string& password) {
    // The same POST the command sends with --password, giving strings filled in with that password
    // and certificate root.
    return json::parse(
        sim.Post(usersPath(name) + "admin/connections",
                 json({{"password", password}, {"certificate_root", certRoot()}}).dump())
            .body)["connection"];
  }
  std::string certRoot() const {
    // Where the command writes root certificates for started clients, inside the sandbox home.
    return (sandbox.Home() / ".norvalecloud" / "plugins" / "qst" / "qstcerts").string();
  }
  // The data-service requests received since the last call.
  std::vector<json> takeDataRequests() {
    // TakeServiceRequests also clears the simulator's log, so each call sees only requests made
    // since the one before.
    std::vector<json> requests = sim.TakeServiceRequests();
    std::erase_if(requests, [](const json& r) {
      // Keeps only data-service calls, dropping /v1/ traffic so indexes below count from the
      // deployment lookup.
      return !r["target"].get<std::string>().starts_with("/v4/norvale/");
    });
    return requests;
  }

  e2e::Sim sim;
  e2e::SimSandbox sandbox{sim};
  // Declared after sandbox, because its initializer needs sandbox.Home().
  fs::path bin = sandbox.Home() / "bin";
};

TEST_F(SimConnections, CompactTableOfEachSection) {
  const json pg = composed("demo-postgres");
  // cxn is an alias of deployment-connections. With no --only, PostgreSQL shows its own section
  // and the CLI section.
  EXPECT_RUN(sandbox.Run({"cxn", "demo-postgres"}),
             e2e::Table({{"Type", "Connection String"},
                         {"PostgreSQL", pg["postgres"]["composed"][0]},
                         {"CLI", pg["cli"]["composed"][0]}}),
             "", 0);

  const json mq = composed("demo-rabbitmq");
  // For RabbitMQ, --only app shows the AMQPS string and the HTTPS one, labelled URI.
  EXPECT_RUN(sandbox.Run({"deployment-connections", "demo-rabbitmq", "--only", "app"}),
             e2e::Table({{"Type", "Connection String"},
                         {"AMQPS", mq["amqps"]["composed"][0]},
                         {"URI", mq["https"]["composed"][0]}}),
             "", 0);
  EXPECT_RUN(sandbox.Run({"cxn", "demo-rabbitmq", "-o", "cli"}),
             e2e::Table({{"Type", "Connection String"}, {"CLI", mq["cli"]["composed"][0]}}), "", 0);

  // An unknown type: the HTTPS and command-line sections only.
  const json other = composed("demo-cassandra");
  EXPECT_RUN(sandbox.Run({"cxn", "demo-cassandra"}),
             e2e::Table({{"Type", "Connection String"},
                         {"URI", other["https"]["composed"][0]},
                         {"CLI", other["cli"]["composed"][0]}}),
             "", 0);
}

TEST_F(SimConnections, FullTableOfARedisConnection) {
  const json c = composed("demo-redis");
  const json& r = c["rediss"];
  const json& cli = c["cli"];
  // The Hosts row shows host and port joined by a colon.
  const std::string host = r["hosts"][0]["hostname"].get<std::string>() + ":" +
                           std::to_string(r["hosts"][0]["port"].get<int>());
  // The table shows the certificate's first 32 characters followed by "..."; the CLI section
  // reuses the same certificate.
  const std::string cert = r["certificate"]["certificate_base64"];
  std::vector<std::vector<std::string>> rows{
      {"Section", "Name", "Index", "Value"},
      {"Redis", "Type", "", "uri"},
      {"", "Scheme", "", "rediss"},
      {"", "Path", "", "/0"},
      {"", "Database", "", "0"},
      {"", "Authentication", "Username", "admin"},
      {"", "Authentication", "Password", "$PASSWORD"},
      {"", "Authentication", "Method", "direct"},
      {"", "Hosts", "0", host},
      {"", "Composed", "0", r["composed"][0]},
      {"", "Certificate", "Name", r["certificate"]["name"]},
      {"", "Certificate", "Base64", cert.substr(0, 32) + "..."},
      {"", "", "", ""},
      {"CLI", "Type", "", "cli"},
      {"", "Bin", "", "redis-cli"},
      {"", "Composed", "0", cli["composed"][0]},
      {"", "Environment", "REDISCLI_AUTH", "$PASSWORD"}};
  std::string arguments = "[";
  for (const auto& a : cli["arguments"][0]) {
    // Arguments are joined by commas with no spaces inside brackets; size() > 1 means something
    // already follows the opening bracket.
    arguments += (arguments.size() > 1 ? "," : "") + a.get<std::string>();
  }
  rows.push_back({"", "Arguments", "0", arguments + "]"});
  rows.push_back({"", "Certificate", "Name", cli["certificate"]["name"]});
  rows.push_back({"", "Certificate", "Base64", cert.substr(0, 32) + "..."});
  EXPECT_RUN(sandbox.Run({"cxn", "demo-redis", "--all"}), e2e::Table(rows), "", 0);
}

TEST_F(SimConnections, UserPasswordAndJson) {
  // Clears earlier traffic so requests[0] below is this run's first call.
  sim.TakeServiceRequests();
  // Without --user the administrator's connection is asked for.
  auto asJson = sandbox.Run({"cxn", "demo-mongodb", "-j", "--only", "cli"});
  EXPECT_EQ(asJson.status, 0);
  EXPECT_EQ(json::parse(asJson.out), json({{"connection", composed("demo-mongodb")}}));
  EXPECT_TRUE(asJson.out.starts_with("{\n \"connection\": {\n")) << asJson.out;
  auto requests = takeDataRequests();
  // The deployment is looked up before its connection is asked for, so at least these two calls
  // appear in order.
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[0]["method"], "GET");
  EXPECT_EQ(requests[0]["target"],
            "/v4/norvale/deployments/" + e2e::PathEscape(sim.Crn("demo-mongodb")));
  EXPECT_EQ(requests[1]["target"], usersPath("demo-mongodb") + "admin/connections");

  const json other = composed("demo-postgres", "reader");
  EXPECT_RUN(sandbox.Run({"cxn", "demo-postgres", "-u", "reader", "-o", "cli"}),
             e2e::Table({{"Type", "Connection String"}, {"CLI", other["cli"]["composed"][0]}}), "",
             0);

  // A password without --start: the service composes the strings with it.
  sim.TakeServiceRequests();
  const json filled = composedWithPassword("demo-postgres", "pa ss");
  sim.TakeServiceRequests();
  EXPECT_RUN(sandbox.Run({"cxn", "demo-postgres", "--password", "pa ss"}),
             e2e::Table({{"Type", "Connection String"},
                         {"PostgreSQL", filled["postgres"]["composed"][0]},
                         {"CLI", filled["cli"]["composed"][0]}}),
             "", 0);
  requests = takeDataRequests();
  // Exactly the deployment lookup and the connection POST. The body carries the password as given,
  // space included, and the sandbox's certificate root.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1]["method"], "POST");
  EXPECT_EQ(json::parse(requests[1]["body"].get<std::string>()),
            json({{"password", "pa ss"}, {"certificate_root", certRoot()}}));
}

TEST_F(SimConnections, FlagChecksComeFirstInTheirOrder) {
  sim.TakeServiceRequests();
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"cxn"}, "Need a name or id for the instance"},
      {{"cxn", "demo-postgres", "-o", "apps", "-s", "-j"},
       "--only takes either app or cli as a parameter"},
      {{"cxn", "demo-postgres", "-s", "-j", "-a"},
       "Cannot start an interactive session and display JSON data at the same time"},
      {{"cxn", "demo-postgres", "-s", "-a"},
       "Cannot start an interactive session and display all data at the same time"},
  };
  // Each case breaks several checks at once, so the message shows which check runs first.
  for (const auto& c : cases) {
    // A JSON run says it on standard error.
    const bool json = std::find(c.args.begin(), c.args.end(), "-j") != c.args.end();
    const std::string failed = "FAILED\n" + c.message + "\n\n";
    EXPECT_RUN(sandbox.Run(c.args), json ? "" : failed, json ? failed : "", 1);
  }
  // An unreadable password ends the command before any request.
  EXPECT_RUN(sandbox.Run({"cxn", "demo-postgres", "--start"}),
             "Database Password>> \nFAILED\nCould not read from input: EOF\n\n", "", 1);
  // The log was cleared at the start of this test, so zero covers the flag cases above as well as
  // the EOF case.
  EXPECT_EQ(sim.TakeServiceRequests().size(), 0u);
}

TEST_F(SimConnections, ServiceFailures) {
  // The fault covers only this deployment's own route, so the error comes from the deployment
  // lookup.
  sim.Fault({{"route", "/v4/norvale/deployments/" + e2e::PathEscape(sim.Crn("demo-postgres"))},
             {"status", 500},
             {"body", "no deployment today"}});
  EXPECT_RUN(sandbox.Run({"cxn", "demo-postgres"}),
             "FAILED\nError response from server. Status code: 500; message: no deployment "
             "today\n\n",
             "", 1);
  EXPECT_RUN(sandbox.Run({"cxn", "nowhere"}), "FAILED\nNothing found matching name nowhere\n\n", "",
             1);
  // A failed connection request is its message alone, also with --start.
  for (const bool start : {false, true}) {
    sim.Fault({{"route", usersPath("demo-postgres")}, {"status", 503}, {"body", "busy"}});
    std::vector<std::string> args{"cxn", "demo-postgres"};
    // -p supplies the password, so --start doesn't stop to prompt for one.
    if (start) args.insert(args.end(), {"-s", "-p", "pw"});
    EXPECT_RUN(sandbox.Run(args), "Error response from server. Status code: 503; message: busy\n",
               "", 1);
  }
}

TEST_F(SimConnections, StartRunsTheClientWithTheComposedCommandLine) {
  const json cli = composedWithPassword("demo-postgres", "db-secret")["cli"];
  const std::string guid = cli["certificate"]["name"];
  // The certificate file is named by the certificate's name, directly under the certificate root.
  const std::string certFile = certRoot() + "/" + guid;
  // The client gets the composed argument, then the arguments after --, the password as PGPASSWORD
  // and the written certificate's path.
  const std::string clientOut =
      "arg:" + cli["arguments"][0][0].get<std::string>() +
      "\narg:-c\narg:select 1\nPGPASSWORD=db-secret\nPGSSLROOTCERT=" + certFile + "\n";
  EXPECT_RUN(
      sandbox.Run({"cxn", "demo-postgres", "--start", "--", "-c", "select 1"}, "db-secret\n"),
      "Database Password>> \n" + clientOut, "", 0);
  struct stat info {};
  ASSERT_EQ(::stat(certFile.c_str(), &info), 0);
  // Only the owner may read or write the written certificate.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(e2e::ReadFile(certFile).starts_with("-----BEGIN CERTIFICATE-----"));

  // An existing certificate file stays as it is.
  std::ofstream(certFile) << "kept";
  EXPECT_RUN(sandbox.Run({"cxn", "demo-postgres", "-s", "-p", "db-secret", "--", "-c", "select 1"}),
             clientOut, "", 0);
  EXPECT_EQ(e2e::ReadFile(certFile), "kept");

  // The client's failure is the command's.
  sandbox.env["FAKE_STATUS"] = "3";
  // A nonzero client exit makes the command fail and print "exit status 3" after the client's own
  // output.
  EXPECT_RUN(sandbox.Run({"cxn", "demo-postgres", "-s", "-p", "db-secret", "--", "-c", "select 1"}),
             clientOut + "exit status 3\n", "", 1);
  // A client killed by a signal is reported by the signal's name.
  sandbox.env.erase("FAKE_STATUS");
  for (const auto& [signal, text] : std::vector<std::pair<std::string, std::string>>{
           {"TERM", "signal: terminated"}, {"KILL", "signal: killed"}}) {
    sandbox.env["FAKE_SIGNAL"] = signal;
    EXPECT_RUN(
        sandbox.Run({"cxn", "demo-postgres", "-s", "-p", "db-secret", "--", "-c", "select 1"}),
        clientOut + text + "\n", "", 1);
  }
}

TEST_F(SimConnections, StartFailures) {
  const std::string users = usersPath("demo-postgres");
  // A fault with status 200 makes the connection POST return this record instead of the composed
  // one.
  auto serve = [&](const json& connection) {
    sim.Fault({{"route", users},
               {"method", "POST"},
               {"status", 200},
               {"body", json({{"connection", connection}}).dump()}});
  };
  const std::vector<std::string> start{"cxn", "demo-postgres", "-s", "-p", "pw"};
  // A record with no cli section can't start a client.
  serve({{"postgres", {{"composed", {"postgres://x"}}}}});
  EXPECT_RUN(sandbox.Run(start),
             "The connection has no command-line section to start a client with\n", "", 1);
  // A cli section without arguments can't start a client either; the message names its bin.
  serve({{"cli", {{"bin", "psql"}}}});
  EXPECT_RUN(sandbox.Run(start),
             "The connection's command-line section has no argument list to start psql with\n", "",
             1);
  // A certificate name containing path separators is refused rather than written outside the
  // certificate root.
  serve({{"cli",
          {{"bin", "psql"},
           {"arguments", {{"a"}}},
           {"certificate", {{"name", "../.."}, {"certificate_base64", "YQ=="}}}}}});
  EXPECT_RUN(sandbox.Run(start),
             "Could not write certificate ../.. - Reason: Invalid certificate name \"../..\"\n", "",
             1);

  // An empty directory as the whole PATH, so no psql can be found.
  sandbox.env["PATH"] = (sandbox.Home() / "empty").string();
  EXPECT_RUN(sandbox.Run(start),
             "Could not find psql on path - Reason: exec: \"psql\": executable file not found in "
             "$PATH\n",
             "", 1);
  // None of the failed starts left the certificate directory behind.
  EXPECT_FALSE(fs::exists(certRoot()));
}

}  // namespace
