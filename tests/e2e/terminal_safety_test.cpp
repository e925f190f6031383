// A hostile service and a hostile start: control sequences in service text
// are shown, never obeyed, on the table, message and JSON paths; a run whose
// standard descriptors are closed keeps its output out of its connections.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/sim_fixture.hpp"

namespace {

using nlohmann::json;

// Window title, clipboard write, cursor movement and clearing, a C1 control
// introducer and DEL.
const std::string kHostile =
    "x\x1b]0;owned\x07\x1b]52;c;cm0gLXJm\x1b\\\x1b[2J\x1b[H\xc2\x9b"
    "31m\x7f";
const std::string kShown =
    R"(x\u001b]0;owned\u0007\u001b]52;c;cm0gLXJm\u001b\\u001b[2J\u001b[H\u009b31m\u007f)";

class TerminalSafety : public ::testing::Test {
 protected:
  std::string deploymentPath(const std::string& name) const {
    return "/v4/norvale/deployments/" + e2e::PathEscape(sim.Crn(name));
  }
  // Runs the program through the shell with `redirections` applied to it.
  e2e::ProcessResult runRedirected(const std::string& redirections,
                                   const std::vector<std::string>& args) const {
    e2e::ProcessOptions options;
    options.program = "/bin/sh";
    options.args = {"-c", "exec \"$0\" \"$@\" " + redirections, e2e::QuillstoneBinary()};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.env = sandbox.env;
    options.workingDirectory = sandbox.Home().string();
    return e2e::RunProcess(options);
  }

  e2e::Sim sim;
  e2e::SimSandbox sandbox{sim};
};

TEST_F(TerminalSafety, ServiceTextIsShownEscapedInTablesMessagesAndJson) {
  const std::string allowlist = deploymentPath("demo-postgres") + "/whitelists";
  const std::string listing =
      json({{"ip_addresses", {{{"address", "192.0.2.1" + kHostile}, {"description", kHostile}}}}})
          .dump();
  struct Case {
    std::string name;
    json fault;
    std::vector<std::string> args;
    std::string out;
    int status;
  };
  const std::vector<Case> cases = {
      {"table",
       {{"route", allowlist}, {"status", 200}, {"body", listing}},
       {"wl-ls", "demo-postgres"},
       e2e::Table({{"Address", "Description"}, {"192.0.2.1" + kShown, kShown}}),
       0},
      {"printed failure",
       {{"route", allowlist}, {"status", 500}, {"body", kHostile}},
       {"wl-ls", "demo-postgres"},
       "Error response from server. Status code: 500; message: " + kShown + "\n",
       1},
      {"framework failure",
       {{"route", allowlist}, {"method", "DELETE"}, {"status", 500}, {"body", kHostile}},
       {"wl-del", "demo-postgres", "192.0.2.1"},
       "FAILED\nError response from server. Status code: 500; message: " + kShown + "\n\n",
       1},
      {"json",
       {{"route", allowlist}, {"status", 200}, {"body", listing}},
       {"wl-ls", "demo-postgres", "--json"},
       "{\n \"ip_addresses\": [\n  {\n   \"description\": \"x\\u001b]0;owned\\u0007\\u001b]52;c;"
       "cm0gLXJm\\u001b\\\\\\u001b[2J\\u001b[H\\u009b31m\\u007f\",\n   \"address\": "
       "\"192.0.2.1x\\u001b]0;owned\\u0007\\u001b]52;c;cm0gLXJm\\u001b\\\\\\u001b[2J\\u001b[H"
       "\\u009b31m\\u007f\"\n  }\n ]\n}\n",
       0},
  };
  for (const auto& c : cases) {
    sim.Fault(c.fault);
    const auto run = sandbox.Run(c.args);
    EXPECT_EQ(run.out, c.out) << c.name;
    EXPECT_EQ(run.status, c.status) << c.name;
    for (const std::string raw : {"\x1b", "\x07", "\x7f", "\xc2\x9b"}) {
      EXPECT_EQ(run.out.find(raw), std::string::npos) << c.name;
      EXPECT_EQ(run.err.find(raw), std::string::npos) << c.name;
    }
  }
}

TEST_F(TerminalSafety, ClosedStandardDescriptorsAreNotTakenByFilesOrConnections) {
  sandbox.env["NORVALECLOUD_TRACE"] = "true";
  const auto normal = sandbox.Run({"deployments"});
  ASSERT_EQ(normal.status, 0) << normal.err;
  // Standard error closed: the trace must not go into the service connection.
  const auto run = runRedirected("2>&-", {"deployments"});
  EXPECT_EQ(run.out, normal.out);
  EXPECT_EQ(run.status, 0);
  // Nor into a file of the run (the host files, their lock).
  for (const auto& file : sandbox.Files()) {
    EXPECT_EQ(e2e::ReadFile(sandbox.Home() / file).find("REQUEST:"), std::string::npos) << file;
  }
  // A client started by such a run finds /dev/null on the closed descriptors.
  const auto bin = sandbox.Home() / "bin";
  std::filesystem::create_directories(bin);
  std::ofstream(bin / "psql") << "#!/bin/sh\nreadlink /proc/self/fd/0 /proc/self/fd/2 >&1\n";
  std::filesystem::permissions(bin / "psql", std::filesystem::perms::owner_all);
  sandbox.env["PATH"] = bin.string() + ":" + sandbox.env["PATH"];
  sandbox.env.erase("NORVALECLOUD_TRACE");
  const auto client = runRedirected("0<&- 2>&-", {"cxn", "demo-postgres", "-s", "-p", "pw"});
  EXPECT_EQ(client.out, "/dev/null\n/dev/null\n");
  EXPECT_EQ(client.status, 0);
}

TEST_F(TerminalSafety, PasswordPromptThatCannotReadNamesTheCause) {
  struct Case {
    std::string redirection, cause;
  };
  const std::vector<Case> cases = {
      {"0<&-", "EOF"},  // closed: opened on /dev/null at start, so at its end
      {"0>/dev/null", "read /dev/stdin: bad file descriptor"},  // open for writing only
  };
  for (const auto& c : cases) {
    const auto run = runRedirected(c.redirection, {"cxn", "demo-postgres", "--start"});
    EXPECT_EQ(run.out,
              "Database Password>> \nFAILED\nCould not read from input: " + c.cause + "\n\n")
        << c.redirection;
    EXPECT_EQ(run.status, 1) << c.redirection;
  }
}

}  // namespace
