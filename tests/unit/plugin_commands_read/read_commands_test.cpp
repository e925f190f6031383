/*
 * Runs the plug-in's read commands end to end through the Harness. Each test stubs exactly the
 * inventory and data-service requests the command is expected to make and compares the full
 * printed output. Tables are rebuilt with Line and explicit column widths, JSON output is compared
 * with its exact indentation, and Calls checks which requests went out and in what order. The
 * tests also tell apart two failure styles: errors the framework prints after "FAILED", and errors
 * the command prints itself and marks as already reported.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "harness.hpp"
#include "kit/encoding/base64.hpp"
#include "kit/terminal/color.hpp"
#include "plugin/commands/command_table.hpp"

namespace read_commands {
namespace {

using namespace qst::commands;

// Every deployment-level stub builds on this URL, with the CRN form-encoded into the path.
const std::string kDeploymentURL = std::string(kQDS) + "/deployments/" + Encode(kCRN);

// The plan pattern is encoded as well, so its '*' appears as %2A in the query.
std::string listingURL(const std::string& plans) {
  return std::string(kInventory) +
         "/v1/resource_instances?resource_group_id=rg1&resource_plan_id=" + Encode(plans);
}

// rows_count is the number of resources and next_url is empty.
std::string page(const std::vector<std::string>& resources) {
  std::string list;
  for (const auto& r : resources) list += (list.empty() ? "" : ",") + r;
  return R"({"rows_count":)" + std::to_string(resources.size()) +
         R"(,"next_url":"","resources":[)" + list + "]}";
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// ---- deployments

class Deployments : public ::testing::Test {
 protected:
  // Databases and messaging services are listed by separate plan patterns, and the expected table
  // shows the two database rows before the messaging row.
  void SetUp() override {
    h.On("GET", listingURL("vaults-of-*"),
         {{200, page({ResourceJSON("demo"), ResourceJSON("orders-db", "crn:v1:x", "eu-de")})}});
    h.On("GET", listingURL("queues-of-*"), {{200, page({ResourceJSON("jobs-mq", "crn:v1:y")})}});
  }
  Harness h;
  const std::string progress =
      "Retrieving all instances of all services in resource group default and all locations "
      "under Demo Account as dev@example.com...\n";
};

// Positional arguments are ignored. Each column is as wide as its longest cell: 9 for "orders-db",
// 8 for "us-south" and "Location", 6 for "active".
TEST_F(Deployments, ListsNamesLocationsAndStatesAfterOK) {
  auto outcome = h.Run(NewDeployments, {"ignored", "arguments"});
  ASSERT_TRUE(outcome.status) << outcome.status.error().message;
  const std::vector<std::size_t> widths{9, 8, 6};
  EXPECT_EQ(outcome.out, progress + "OK\n" + Line({"Name", "Location", "State"}, widths) +
                             Line({"demo", "us-south", "active"}, widths) +
                             Line({"orders-db", "eu-de", "active"}, widths) +
                             Line({"jobs-mq", "us-south", "active"}, widths));
}

// -a swaps the location and state columns for a single CRN column.
TEST_F(Deployments, AllShowsNamesAndCRNs) {
  auto outcome = h.Run(NewDeployments, {"-a"});
  ASSERT_TRUE(outcome.status);
  const std::vector<std::size_t> widths{9, 3};
  EXPECT_EQ(outcome.out,
            progress + "OK\n" + Line({"Name", "CRN"}, widths) + Line({"demo", kCRN}, widths) +
                Line({"orders-db", "crn:v1:x"}, widths) + Line({"jobs-mq", "crn:v1:y"}, widths));
}

// Colour is switched on only for this run and switched off again before any assertion, so a
// failing check cannot leave colour on. The names and OK come out wrapped in escape sequences.
TEST_F(Deployments, NamesInTheProgressLineAreColoured) {
  kit::terminal::SetColorSetting("true");
  kit::terminal::InitColorSupport(h.env);
  auto outcome = h.Run(NewDeployments, {});
  kit::terminal::SetColorSetting("false");
  kit::terminal::InitColorSupport(h.env);
  ASSERT_TRUE(outcome.status);
  EXPECT_TRUE(outcome.out.starts_with(
      "Retrieving all instances of all services in resource group \x1b[1;36mdefault\x1b[0m and "
      "all locations under \x1b[1;36mDemo Account\x1b[0m as \x1b[1;36mdev@example.com\x1b[0m...\n"
      "\x1b[1;32mOK\x1b[0m\n"))
      << outcome.out;
}

// --json prints the listing alone, indented one space per level, with no progress line or OK. An
// empty listing prints null, while the table form still prints its heading.
TEST_F(Deployments, JsonIsTheListAloneOrNull) {
  auto outcome = h.Run(NewDeployments, {"--json"});
  ASSERT_TRUE(outcome.status);
  EXPECT_TRUE(
      outcome.out.starts_with("[\n {\n  \"account_id\": \"acc1\",\n  \"create_time\": "
                              "1704067200,\n"))
      << outcome.out;
  EXPECT_TRUE(outcome.out.ends_with("\n }\n]\n")) << outcome.out;

  Harness empty;
  empty.On("GET", listingURL("vaults-of-*"), {{200, page({})}});
  empty.On("GET", listingURL("queues-of-*"), {{200, page({})}});
  auto none = empty.Run(NewDeployments, {"-j"});
  ASSERT_TRUE(none.status);
  EXPECT_EQ(none.out, "null\n");
  // The fake output accumulates across runs, so it is cleared before the second run.
  empty.env.output.str("");
  auto table = empty.Run(NewDeployments, {});
  EXPECT_EQ(table.out, progress + "OK\nName   Location   State   \n");
}

// This stub replaces the fixture's messaging listing with a 403, and the error text is taken from
// the body's message field. Nothing is printed for the databases already fetched.
TEST_F(Deployments, AFailedMessagingListingPrintsNoTable) {
  h.On("GET", listingURL("queues-of-*"),
       {{403,
         R"({"error_code":"E1","message":"Forbidden","status_code":403,"transaction_id":"t"})"}});
  auto outcome = h.Run(NewDeployments, {});
  ASSERT_TRUE(outcome.failed());
  EXPECT_EQ(
      outcome.out,
      progress + "FAILED\nError response from server. Status code: 403; message: Forbidden.\n\n");
  // With --json the databases already read are not written either.
  h.env.output.str("");
  auto json = h.Run(NewDeployments, {"--json"});
  ASSERT_TRUE(json.failed());
  EXPECT_EQ(json.out.find("demo"), std::string::npos) << json.out;
}

// ---- deployment-about

class About : public ::testing::Test {
 protected:
  // The deployment record carries nested platform options with a large number and a list, to show
  // how options are rendered.
  void SetUp() override {
    h.Demo();
    h.On(
        "GET", kDeploymentURL,
        {{200,
          R"({"deployment":{"id":")" + std::string(kCRN) +
              R"(","name":"demo","type":"postgresql","platform_options":{"size":1000000,"disk":"ssd","tags":[1,2048]},"version":"15","admin_username":"admin"}})"}});
  }
  Harness h;
};

// The Options row prints the map with sorted keys, 1000000 in exponent form as 1e+06, and the list
// separated by spaces. The first column is as wide as "Resource" (8) and the second as "Last
// Operation Message" (22).
TEST_F(About, ShowsTheDeploymentBesideTheInventoryRecord) {
  auto outcome = h.Run(NewDeploymentAbout, {"demo"});
  ASSERT_TRUE(outcome.status) << outcome.status.error().message;
  const std::vector<std::size_t> w{8, 22, 0};
  EXPECT_EQ(outcome.out,
            Line({"", "Field", "Value"}, w) + Line({"Detail", "Id", kCRN}, w) +
                Line({"", "Name", "demo"}, w) + Line({"", "Type", "postgresql"}, w) +
                Line({"", "Version", "15"}, w) +
                Line({"", "Options", "map[disk:ssd size:1e+06 tags:[1 2048]]"}, w) +
                Line({"", "Admin", "admin"}, w) + Line({"", "", ""}, w) +
                Line({"Resource", "Name", "demo"}, w) + Line({"", "ID", kCRN}, w) +
                Line({"", "GUID", "guid-1"}, w) + Line({"", "Region ID", "us-south"}, w) +
                Line({"", "Resource Plan ID", "vaults-of-postgresql-standard"}, w) +
                Line({"", "State", "active"}, w) + Line({"", "Type", "service_instance"}, w) +
                Line({"", "Last Operation Status", "succeeded"}, w) +
                Line({"", "Last Operation Message", "Completed create instance operation"}, w) +
                Line({"", "Last Operation Updated", "2024-01-01T00:10:00Z"}, w));
  // The inventory lookup by name comes before the deployment fetch.
  EXPECT_EQ(h.Calls(), (std::vector<std::string>{
                           "GET " + std::string(kInventory) + "/v1/resource_instances?name=demo",
                           "GET " + kDeploymentURL}));
}

// --all adds a "More" block after an empty row, bringing the output to 31 lines that end with the
// resource keys URL row.
TEST_F(About, AllAddsTheSecondInventoryBlock) {
  auto outcome = h.Run(NewDeploymentAbout, {"demo", "--all"});
  ASSERT_TRUE(outcome.status);
  EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 31);
  const std::vector<std::size_t> w{8, 22, 0};
  EXPECT_NE(outcome.out.find(Line({"", "", ""}, w) + Line({"More", "CRN", kCRN}, w) +
                             Line({"", "Account ID", "acc1"}, w) +
                             Line({"", "Resource Group ID", "rg1"}, w) +
                             Line({"", "Resource Plan ID", "vaults-of-postgresql-standard"}, w) +
                             Line({"", "Create Time", "1704067200"}, w) +
                             Line({"", "Created At", "2024-01-01T00:00:00Z"}, w)),
            std::string::npos)
      << outcome.out;
  EXPECT_TRUE(outcome.out.ends_with(Line({"", "Resource Keys URL", "/v2/k"}, w)));
}

// With -a the JSON object holds the deployment, then the resource. Without it, only the deployment
// appears, with missing strings as empty strings and missing options as null.
TEST_F(About, JsonWithAllHoldsTheDeploymentThenTheResource) {
  auto outcome = h.Run(NewDeploymentAbout, {"demo", "-j", "-a"});
  ASSERT_TRUE(outcome.status);
  EXPECT_TRUE(outcome.out.starts_with("{\n \"deployment\": {\n  \"id\": ")) << outcome.out;
  EXPECT_NE(outcome.out.find("\n },\n \"resource\": {\n  \"account_id\": \"acc1\","),
            std::string::npos);
  // This is a separate harness, so none of the fixture's stubs apply to it.
  auto alone = Harness();
  alone.Demo();
  alone.On("GET", kDeploymentURL, {{200, R"({"deployment":{"name":"demo"}})"}});
  auto single = alone.Run(NewDeploymentAbout, {"demo", "-j"});
  EXPECT_EQ(
      single.out,
      "{\n \"deployment\": {\n  \"id\": \"\",\n  \"name\": \"demo\",\n  \"type\": \"\",\n"
      "  \"platform_options\": null,\n  \"version\": \"\",\n  \"admin_username\": \"\"\n }\n}\n");
}

// Options absent from the record print as <nil>, and an empty options object prints map[].
TEST_F(About, MissingOrEmptyOptionsShowNilOrAnEmptyMap) {
  h.On("GET", kDeploymentURL, {{200, R"({"deployment":{"name":"demo"}})"}});
  auto outcome = h.Run(NewDeploymentAbout, {"demo"});
  EXPECT_NE(outcome.out.find(Line({"", "Options", "<nil>"}, {8, 22, 0})), std::string::npos);
  Harness other;
  other.Demo();
  other.On("GET", kDeploymentURL, {{200, R"({"deployment":{"platform_options":{}}})"}});
  auto empty = other.Run(NewDeploymentAbout, {"demo"});
  EXPECT_NE(empty.out.find(Line({"", "Options", "map[]"}, {8, 22, 0})), std::string::npos);
}

// A data-service error is printed by the command itself, without FAILED. The returned error is
// marked as already reported, so the framework prints nothing more.
TEST_F(About, AFailingDataServicePrintsItsMessageAlone) {
  h.On("GET", kDeploymentURL, {{500, "database unavailable"}});
  auto outcome = h.Run(NewDeploymentAbout, {"demo"});
  ASSERT_TRUE(outcome.failed());
  EXPECT_TRUE(qst::IsAlreadyReported(outcome.status.error()));
  EXPECT_EQ(outcome.out,
            "Error response from server. Status code: 500; message: database unavailable\n");
}

// Both fixture stubs are dropped so the destructor does not fail on them. A name the inventory
// cannot find is returned to the framework, which prints FAILED, and the deployment is never
// fetched.
TEST_F(About, LookupFailuresAreReturned) {
  h.Drop("GET", std::string(kInventory) + "/v1/resource_instances?name=demo");
  h.Drop("GET", kDeploymentURL);
  h.On("GET", std::string(kInventory) + "/v1/resource_instances?name=nope",
       {{404, R"({"errors":"no route"})"}});
  auto outcome = h.Run(NewDeploymentAbout, {"nope"});
  ASSERT_TRUE(outcome.failed());
  EXPECT_FALSE(qst::IsAlreadyReported(outcome.status.error()));
  EXPECT_TRUE(outcome.out.starts_with("FAILED\n")) << outcome.out;
  EXPECT_EQ(h.Calls().size(), 1u);
}

// A CRN argument is looked up by its encoded path instead of by a name query, and the deployment
// fetch uses that same CRN.
TEST_F(About, ADeploymentNamedByItsCRNIsAskedForByTheSameCRN) {
  h.Drop("GET", std::string(kInventory) + "/v1/resource_instances?name=demo");
  h.On("GET", std::string(kInventory) + "/v1/resource_instances/" + Encode(kCRN),
       {{200, ResourceJSON("demo")}});
  auto outcome = h.Run(NewDeploymentAbout, {kCRN});
  ASSERT_TRUE(outcome.status) << outcome.out;
  EXPECT_EQ(h.Calls().back(), "GET " + kDeploymentURL);
}

// ---- deployment-cacert

const std::string kPEM = "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";

// The deployment record names the administrator. connections() stubs that user's connection record
// with a certificate of the given name and base64 content, and tests call it again to replace the
// stub.
class Cacert : public ::testing::Test {
 protected:
  void SetUp() override {
    h.Demo();
    h.On("GET", kDeploymentURL, {{200, R"({"deployment":{"admin_username":"admin"}})"}});
    connections("demo-cert", kit::encoding::Base64Encode(kPEM));
  }
  void connections(const std::string& name, const std::string& base64) {
    h.On("GET", connectionsURL("admin"),
         {{200, R"({"connection":{"cli":{"type":"cli","bin":"psql","certificate":{"name":")" +
                    name + R"(","certificate_base64":")" + base64 + R"("}}}})"}});
  }
  static std::string connectionsURL(const std::string& user) {
    return kDeploymentURL + "/users/" + user + "/connections";
  }
  Harness h;
};

// The decoded certificate is printed followed by a newline, and the connections fetch is the last
// request made.
TEST_F(Cacert, PrintsTheDecodedCertificateOfTheAdministrator) {
  auto outcome = h.Run(NewDeploymentCacert, {"demo"});
  ASSERT_TRUE(outcome.status) << outcome.out;
  EXPECT_EQ(outcome.out, kPEM + "\n");
  EXPECT_EQ(h.Calls().back(), "GET " + connectionsURL("admin"));
}

// -u names the user, so the deployment record is never fetched and both of the fixture's
// administrator stubs are dropped.
TEST_F(Cacert, AGivenUserSkipsTheDeploymentRecord) {
  h.Drop("GET", kDeploymentURL);
  h.Drop("GET", connectionsURL("admin"));
  h.On("GET", connectionsURL("reader"),
       {{200,
         R"({"connection":{"cli":{"certificate":{"name":"c","certificate_base64":"YQ=="}}}})"}});
  auto outcome = h.Run(NewDeploymentCacert, {"demo", "-u", "reader"});
  ASSERT_TRUE(outcome.status);
  EXPECT_EQ(outcome.out, "a\n");
  EXPECT_EQ(h.Calls(), (std::vector<std::string>{
                           "GET " + std::string(kInventory) + "/v1/resource_instances?name=demo",
                           "GET " + connectionsURL("reader")}));
}

// --save creates the missing root and writes the file under the certificate's name. A second save,
// with a trailing slash on the root, replaces that file's content and leaves no other file beside
// it.
TEST_F(Cacert, SaveWritesIntoACreatedRootAndReplacesTheFile) {
  const std::string root = h.home + "/certs/deep";
  auto first = h.Run(NewDeploymentCacert, {"demo", "--save", "--certroot", root});
  ASSERT_TRUE(first.status) << first.out;
  EXPECT_EQ(first.out, "Certificate written to " + root + "/demo-cert\n");
  EXPECT_EQ(readFile(root + "/demo-cert"), kPEM);
  EXPECT_EQ(
      std::filesystem::status(root + "/demo-cert").permissions() & std::filesystem::perms::all,
      std::filesystem::perms(0644) & ~std::filesystem::perms(::umask(::umask(0))));

  connections("demo-cert", kit::encoding::Base64Encode("second"));
  auto second = h.Run(NewDeploymentCacert, {"demo", "-s", "-c", root + "/"});
  ASSERT_TRUE(second.status);
  EXPECT_EQ(readFile(root + "/demo-cert"), "second");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root),
                          std::filesystem::directory_iterator()),
            1);
}

// Only the last component of the certificate name is used, so a name that climbs with .. still
// lands in the root. Names with no usable last component fail with FAILED.
TEST_F(Cacert, TheFileStaysInsideTheRootWhateverTheName) {
  const std::string root = h.home + "/certs";
  connections("../../outside/evil.pem", kit::encoding::Base64Encode(kPEM));
  auto outcome = h.Run(NewDeploymentCacert, {"demo", "--save", "--certroot", root});
  ASSERT_TRUE(outcome.status) << outcome.out;
  EXPECT_EQ(outcome.out, "Certificate written to " + root + "/evil.pem\n");
  EXPECT_EQ(readFile(root + "/evil.pem"), kPEM);

  // Each name gets its own harness, so that every stub it sets up is used within that harness.
  for (const char* name : {"..", ".", "dir/", "", "a/.."}) {
    Harness other;
    other.Demo();
    other.On("GET", kDeploymentURL, {{200, R"({"deployment":{"admin_username":"admin"}})"}});
    other.On("GET", connectionsURL("admin"),
             {{200, R"({"connection":{"cli":{"certificate":{"name":")" + std::string(name) +
                        R"(","certificate_base64":"YQ=="}}}})"}});
    auto refused = other.Run(NewDeploymentCacert, {"demo", "--save", "--certroot", root});
    ASSERT_TRUE(refused.failed()) << name;
    EXPECT_EQ(refused.out, "FAILED\nInvalid certificate name \"" + std::string(name) + "\"\n\n");
  }
}

// Overwriting an existing file keeps its 0600 mode.
TEST_F(Cacert, SaveOverAFileKeepsItsMode) {
  const std::string root = h.home + "/certs";
  std::filesystem::create_directories(root);
  std::ofstream(root + "/demo-cert") << "old";
  ::chmod((root + "/demo-cert").c_str(), 0600);
  auto outcome = h.Run(NewDeploymentCacert, {"demo", "--save", "--certroot", root});
  ASSERT_TRUE(outcome.status) << outcome.out;
  EXPECT_EQ(readFile(root + "/demo-cert"), kPEM);
  EXPECT_EQ(
      std::filesystem::status(root + "/demo-cert").permissions() & std::filesystem::perms::all,
      std::filesystem::perms(0600));
}

// A symbolic link at the target is replaced by a regular file, and the file it pointed to keeps
// its text.
TEST_F(Cacert, ASymbolicLinkAtTheTargetIsReplacedNotFollowed) {
  const std::string root = h.home + "/certs";
  std::filesystem::create_directories(root);
  std::ofstream(h.home + "/precious") << "keep me";
  std::filesystem::create_symlink(h.home + "/precious", root + "/demo-cert");
  auto outcome = h.Run(NewDeploymentCacert, {"demo", "--save", "--certroot", root});
  ASSERT_TRUE(outcome.status) << outcome.out;
  EXPECT_EQ(readFile(h.home + "/precious"), "keep me");
  EXPECT_FALSE(std::filesystem::is_symlink(root + "/demo-cert"));
  EXPECT_EQ(readFile(root + "/demo-cert"), kPEM);
}

// A directory at the target makes the final rename fail, and the error names that rename. The root
// then still holds only that directory, so no temporary file is left behind.
TEST_F(Cacert, AWriteErrorIsReturned) {
  const std::string root = h.home + "/certs";
  std::filesystem::create_directories(root + "/demo-cert/inner");
  auto outcome = h.Run(NewDeploymentCacert, {"demo", "--save", "--certroot", root});
  ASSERT_TRUE(outcome.failed());
  EXPECT_TRUE(outcome.out.starts_with("FAILED\nrename " + root + "/demo-cert: ")) << outcome.out;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root),
                          std::filesystem::directory_iterator()),
            1);
}

// A connection without a certificate fails with "No certificate" after FAILED and is marked as
// already reported. A base64 value that does not decode gives a fixed message. JSON output prints
// the whole connection record whether or not it has a certificate.
TEST_F(Cacert, NoCertificateAndBadBase64AreFailures) {
  h.On("GET", connectionsURL("admin"), {{200, R"({"connection":{"cli":{"bin":"psql"}}})"}});
  auto none = h.Run(NewDeploymentCacert, {"demo"});
  ASSERT_TRUE(none.failed());
  EXPECT_TRUE(qst::IsAlreadyReported(none.status.error()));
  EXPECT_EQ(none.out, "FAILED\nNo certificate\n\n");

  Harness noCli;
  noCli.Demo();
  noCli.On("GET", kDeploymentURL, {{200, R"({"deployment":{"admin_username":"admin"}})"}});
  noCli.On("GET", connectionsURL("admin"),
           {{200, R"({"connection":{"postgres":{"database":"d"}}})"}});
  EXPECT_EQ(noCli.Run(NewDeploymentCacert, {"demo"}).out, "FAILED\nNo certificate\n\n");
  // With --json the whole record is shown, certificate or not.
  noCli.env.output.str("");
  auto json = noCli.Run(NewDeploymentCacert, {"demo", "-j"});
  ASSERT_TRUE(json.status);
  EXPECT_EQ(json.out,
            "{\n \"connection\": {\n  \"postgres\": {\n   \"database\": \"d\"\n  }\n }\n}\n");

  Harness bad;
  bad.Demo();
  bad.On("GET", kDeploymentURL, {{200, R"({"deployment":{"admin_username":"admin"}})"}});
  bad.On(
      "GET", connectionsURL("admin"),
      {{200,
        R"({"connection":{"cli":{"certificate":{"name":"c","certificate_base64":"not base64!"}}}})"}});
  auto undecodable = bad.Run(NewDeploymentCacert, {"demo"});
  ASSERT_TRUE(undecodable.failed());
  EXPECT_EQ(undecodable.out, "FAILED\nCould not decode cert\n\n");
}

// A failed connections fetch is printed by the command alone. A failed deployment fetch is
// returned and printed by the framework after FAILED.
TEST_F(Cacert, FailuresOfTheTwoCallsAreReportedDifferently) {
  h.On("GET", connectionsURL("admin"), {{404, "no such user"}});
  auto printed = h.Run(NewDeploymentCacert, {"demo"});
  ASSERT_TRUE(printed.failed());
  EXPECT_EQ(printed.out, "Error response from server. Status code: 404; message: no such user\n");

  Harness other;
  other.Demo();
  other.On("GET", kDeploymentURL, {{404, "gone"}});
  auto returned = other.Run(NewDeploymentCacert, {"demo"});
  EXPECT_EQ(returned.out,
            "FAILED\nError response from server. Status code: 404; message: gone\n\n");
}

// ---- task-show

class TaskShow : public ::testing::Test {
 protected:
  std::string taskURL() const { return std::string(kQDS) + "/tasks/" + Encode(kTaskCRN); }
  // Wraps a task with the given status and progress in a "task" object; every other field takes
  // TaskJSON's defaults.
  Reply answer(const std::string& status, int progress) {
    return {200, R"({"task":)" + TaskJSON(status, progress) + "}"};
  }
  // The key column is 19 wide, the length of "Progress Percentage". A Location row is added only
  // when a location is given.
  std::string table(const std::string& status, int progress, const std::string& location = "") {
    std::vector<std::size_t> w{19, 0};
    std::string out =
        Line({"Key", "Value"}, w) + Line({"ID", kTaskCRN}, w) + Line({"Deployment ID", kCRN}, w) +
        Line({"Description", "Creating an on-demand backup"}, w) +
        Line({"Created At", "2019-03-04T10:11:12Z"}, w) + Line({"Status", status}, w) +
        Line({"Progress Percentage", std::to_string(progress)}, w);
    if (!location.empty()) out += Line({"Location", location}, w);
    return out;
  }
  const std::string retrieving = "Retrieving task " + std::string(kTaskCRN) + "...\n";
  Harness h;
};

// Completed and failed tasks are printed once, and the fake sleeper records no sleep.
TEST_F(TaskShow, SettledTasksAreShownOnceWithoutWaiting) {
  for (const char* status : {"completed", "failed"}) {
    Harness fresh;
    fresh.On("GET", taskURL(), {answer(status, 40)});
    auto outcome = fresh.Run(NewTaskShow, {kTaskCRN});
    ASSERT_TRUE(outcome.status) << status;
    EXPECT_EQ(outcome.out, retrieving + "OK\n" + table(status, 40));
    EXPECT_TRUE(fresh.env.sleeps.empty());
  }
}

// Each later poll prints an empty two-cell row of 25 spaces (19 + 3 + 3) and only the progress
// row. Three answers mean two sleeps between them. Following stops at 100 percent even though the
// status still reads running.
TEST_F(TaskShow, ARunningTaskIsFollowedUntilItEnds) {
  h.On("GET", taskURL(), {answer("running", 40), answer("running", 70), answer("running", 100)});
  auto outcome = h.Run(NewTaskShow, {kTaskCRN});
  ASSERT_TRUE(outcome.status);
  const std::vector<std::size_t> w{19, 0};
  EXPECT_EQ(outcome.out, retrieving + "OK\n" + table("running", 40) + std::string(25, ' ') + "\n" +
                             Line({"Progress Percentage", "70"}, w) + std::string(25, ' ') + "\n" +
                             Line({"Progress Percentage", "100"}, w));
  EXPECT_EQ(h.env.sleeps.size(), 2u);
}

// -n prints a running task once without polling.
TEST_F(TaskShow, NoWaitShowsARunningTaskOnce) {
  h.On("GET", taskURL(), {answer("running", 40)});
  auto outcome = h.Run(NewTaskShow, {kTaskCRN, "-n"});
  ASSERT_TRUE(outcome.status);
  EXPECT_EQ(outcome.out, retrieving + "OK\n" + table("running", 40));
  EXPECT_TRUE(h.env.sleeps.empty());
}

// A 303 answer adds a Location row, with the header's path resolved against the service host. The
// task is not polled again.
TEST_F(TaskShow, ARedirectIsShownWithItsLocationAndNotWaitedFor) {
  Reply redirected = answer("running", 40);
  redirected.status = 303;
  redirected.header.Set("Location", "/v4/norvale/tasks/new-task");
  h.On("GET", taskURL(), {redirected});
  auto outcome = h.Run(NewTaskShow, {kTaskCRN});
  ASSERT_TRUE(outcome.status) << outcome.out;
  EXPECT_EQ(outcome.out, retrieving + "OK\n" +
                             table("running", 40, "https://qds.test/v4/norvale/tasks/new-task"));
  EXPECT_TRUE(h.env.sleeps.empty());
  EXPECT_EQ(h.Calls().size(), 1u);
}

// JSON prints only the task object, without the Location row and without polling, even for a
// redirected running task.
TEST_F(TaskShow, JsonIsTheTaskAloneWithoutLocationOrWait) {
  Reply redirected = answer("running", 40);
  redirected.status = 303;
  redirected.header.Set("Location", "/v4/norvale/tasks/new-task");
  h.On("GET", taskURL(), {redirected});
  auto outcome = h.Run(NewTaskShow, {"--json", kTaskCRN});
  ASSERT_TRUE(outcome.status);
  EXPECT_TRUE(outcome.out.starts_with("{\n \"task\": {\n  \"id\": ")) << outcome.out;
  EXPECT_EQ(outcome.out.find("new-task"), std::string::npos);
  EXPECT_TRUE(h.env.sleeps.empty());
}

// With QDS_API removed, an ID that is not a CRN fails after the progress line. With -j nothing
// reaches standard output and the failure goes to standard error.
TEST_F(TaskShow, AnIDThatIsNotACRNFailsAfterTheProgressLine) {
  h.env.variables.erase("QDS_API");
  auto outcome = h.Run(NewTaskShow, {"task-1"});
  ASSERT_TRUE(outcome.failed());
  EXPECT_EQ(outcome.out,
            "Retrieving task task-1...\nFAILED\nGiven CRN is in an invalid format\n\n");
  Harness json;
  json.env.variables.erase("QDS_API");
  // With JSON, on standard error.
  EXPECT_EQ(json.Run(NewTaskShow, {"task-1", "-j"}).out, "");
  EXPECT_EQ(json.env.errors.str(), "FAILED\nGiven CRN is in an invalid format\n\n");
}

// A 404 is returned to the framework, so FAILED follows the progress line and the body's text
// appears in the message.
TEST_F(TaskShow, AFailedFetchIsReturned) {
  h.On("GET", taskURL(), {{404, R"({"errors":"Task not found"})"}});
  auto outcome = h.Run(NewTaskShow, {kTaskCRN});
  ASSERT_TRUE(outcome.failed());
  EXPECT_TRUE(outcome.out.starts_with(retrieving + "FAILED\n")) << outcome.out;
  EXPECT_NE(outcome.out.find("Task not found"), std::string::npos);
}

// ---- deployment-tasks-list

TEST(TasksList, ListsTasksNewestFirstWithTheirOwnOffsets) {
  // Tasks are ordered newest first by creation instant, not by text: 13:00 at +01:00 is 12:00 UTC,
  // which falls between 11:00Z and 10:00Z. The table drops the fractional second but keeps the
  // offset, while JSON keeps the original text.
  Harness h;
  h.Demo();
  h.On("GET", kDeploymentURL + "/tasks",
       {{200, R"({"tasks":[)" + TaskJSON("completed", 100, "2019-03-04T10:00:00Z", "t-10") + "," +
                  TaskJSON("running", 50, "2019-03-04T13:00:00.5+01:00", "t-12") + "," +
                  TaskJSON("failed", 40, "2019-03-04T11:00:00Z", "t-11") + "]}"}});
  auto outcome = h.Run(NewDeploymentTasksList, {"demo"});
  ASSERT_TRUE(outcome.status) << outcome.out;
  // The widths are 4 for "t-12", 28 for the description, 9 for "completed" and 8 for "Progress".
  const std::vector<std::size_t> w{4, 28, 9, 8, 0};
  EXPECT_EQ(
      outcome.out,
      Line({"ID", "Description", "Status", "Progress", "Created"}, w) +
          Line({"t-12", "Creating an on-demand backup", "running", "50",
                "2019-03-04T13:00:00+01:00"},
               w) +
          Line({"t-11", "Creating an on-demand backup", "failed", "40", "2019-03-04T11:00:00Z"},
               w) +
          Line({"t-10", "Creating an on-demand backup", "completed", "100", "2019-03-04T10:00:00Z"},
               w));

  h.env.output.str("");
  auto json = h.Run(NewDeploymentTasksList, {"demo", "-j"});
  ASSERT_TRUE(json.status);
  const auto first = json.out.find("t-12"), second = json.out.find("t-11"),
             third = json.out.find("t-10");
  EXPECT_TRUE(json.out.starts_with("{\n \"tasks\": [\n  {\n")) << json.out;
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_NE(json.out.find("\"created_at\": \"2019-03-04T13:00:00.5+01:00\""), std::string::npos);
}

TEST(TasksList, NoTasksGiveTheHeadingAloneAndAbsentOnesNull) {
  Harness h;
  h.Demo();
  // The second reply has no tasks field at all. An empty list gives the table heading alone, and a
  // missing list prints as null in JSON.
  h.On("GET", kDeploymentURL + "/tasks", {{200, R"({"tasks":[]})"}, {200, R"({})"}});
  EXPECT_EQ(h.Run(NewDeploymentTasksList, {"demo"}).out,
            "ID   Description   Status   Progress   Created   \n");
  h.env.output.str("");
  EXPECT_EQ(h.Run(NewDeploymentTasksList, {"demo", "-j"}).out, "{\n \"tasks\": null\n}\n");
}

TEST(TasksList, AFailedListingIsReturned) {
  Harness h;
  h.Demo();
  h.On("GET", kDeploymentURL + "/tasks", {{500, "down"}});
  auto outcome = h.Run(NewDeploymentTasksList, {"demo"});
  ASSERT_TRUE(outcome.failed());
  // A failed listing is returned to the framework, which prints FAILED with the server's message.
  EXPECT_EQ(outcome.out, "FAILED\nError response from server. Status code: 500; message: down\n\n");
}

// ---- backups

std::string backupJSON(const std::string& id, const std::string& type, const std::string& created,
                       bool downloadable = false) {
  // Backups differ in id, type, creation time and whether they are downloadable, and each download
  // link is built from the id.
  return R"({"id":")" + id + R"(","deployment_id":"dep","type":")" + type +
         R"(","status":"completed","is_downloadable":)" + (downloadable ? "true" : "false") +
         R"(,"is_restorable":true,"created_at":")" + created +
         R"(","download_link":"https://dl.test/)" + id + R"("})";
}

class Backups : public ::testing::Test {
 protected:
  // The types include "Scheduled" and "scheduled " with a trailing space, and the scheduled filter
  // matches neither of them.
  void SetUp() override {
    h.Demo();
    h.On("GET", kDeploymentURL + "/backups",
         {{200, R"({"backups":[)" + backupJSON("s1", "scheduled", "2024-01-02T03:00:00Z") + "," +
                    backupJSON("od", "on_demand", "2024-01-04T03:00:00Z") + "," +
                    backupJSON("s2", "scheduled", "2024-01-03T03:00:00Z") + "," +
                    backupJSON("upper", "Scheduled", "2024-01-05T03:00:00Z") + "," +
                    backupJSON("space", "scheduled ", "2024-01-06T03:00:00Z") + "]}"}});
  }
  // Clears the shared output before each run, so the returned text belongs to that run alone.
  std::string run(const std::vector<std::string>& args) {
    h.env.output.str("");
    auto outcome = h.Run(NewDeploymentBackupsList, args);
    EXPECT_TRUE(outcome.status) << outcome.out;
    return outcome.out;
  }
  std::string row(const std::string& id, const std::string& type, const std::string& created) {
    return Line({id, type, "completed", created}, {5, 10, 9, 0});
  }
  Harness h;
  const std::string heading = Line({"Id", "Type", "Status", "Created At"}, {5, 10, 9, 0});
};

// Rows are sorted newest first. --scheduled keeps exact "scheduled" types, and -f keeps only the
// first row left after filtering. The Id column is 5 wide when "space" is shown and 2 when only s1
// and s2 are shown.
TEST_F(Backups, TableModeSortsAndFilters) {
  EXPECT_EQ(run({"demo"}), heading + row("space", "scheduled ", "2024-01-06T03:00:00Z") +
                               row("upper", "Scheduled", "2024-01-05T03:00:00Z") +
                               row("od", "on_demand", "2024-01-04T03:00:00Z") +
                               row("s2", "scheduled", "2024-01-03T03:00:00Z") +
                               row("s1", "scheduled", "2024-01-02T03:00:00Z"));
  // Widths come from the rows shown.
  EXPECT_EQ(run({"demo", "--scheduled"}),
            Line({"Id", "Type", "Status", "Created At"}, {2, 9, 9, 0}) +
                Line({"s2", "scheduled", "completed", "2024-01-03T03:00:00Z"}, {2, 9, 9, 0}) +
                Line({"s1", "scheduled", "completed", "2024-01-02T03:00:00Z"}, {2, 9, 9, 0}));
  EXPECT_EQ(run({"demo", "-s", "-f"}),
            Line({"Id", "Type", "Status", "Created At"}, {2, 9, 9, 0}) +
                Line({"s2", "scheduled", "completed", "2024-01-03T03:00:00Z"}, {2, 9, 9, 0}));
  EXPECT_EQ(run({"demo", "-f"}), Line({"Id", "Type", "Status", "Created At"}, {5, 10, 9, 0}) +
                                     row("space", "scheduled ", "2024-01-06T03:00:00Z"));
}

// The JSON shape follows the flags: the wrapped object for all backups, a bare array when filtered
// by --scheduled, and a single object with -f.
TEST_F(Backups, JsonShapesFollowTheFilters) {
  const std::string all = run({"demo", "-j"});
  EXPECT_TRUE(all.starts_with("{\n \"backups\": [\n  {\n   \"id\": \"space\",")) << all;
  const std::string scheduled = run({"demo", "-j", "-s"});
  EXPECT_TRUE(scheduled.starts_with("[\n {\n  \"id\": \"s2\",")) << scheduled;
  EXPECT_NE(scheduled.find("\"id\": \"s1\""), std::string::npos);
  EXPECT_EQ(scheduled.find("\"id\": \"od\""), std::string::npos);
  const std::string first = run({"demo", "-j", "-f"});
  EXPECT_TRUE(first.starts_with("{\n \"id\": \"space\",")) << first;
  EXPECT_EQ(std::count(first.begin(), first.end(), '{'), 1);
  const std::string firstScheduled = run({"demo", "-j", "-f", "-s"});
  EXPECT_TRUE(firstScheduled.starts_with("{\n \"id\": \"s2\",")) << firstScheduled;
}

// With no backups, --first prints only the heading, and with JSON prints nothing at all. Filtered
// JSON is an empty array, and unfiltered JSON is the wrapped empty list.
TEST_F(Backups, NoBackupsAtAll) {
  h.On("GET", kDeploymentURL + "/backups", {{200, R"({"backups":[]})"}});
  EXPECT_EQ(run({"demo", "--first"}), "Id   Type   Status   Created At   \n");
  EXPECT_EQ(run({"demo", "--first", "--json"}), "");
  EXPECT_EQ(run({"demo", "--scheduled", "--json"}), "[]\n");
  EXPECT_EQ(run({"demo", "--json"}), "{\n \"backups\": []\n}\n");
}

// The listing error is printed by the command itself, without FAILED.
TEST_F(Backups, AFailedListingPrintsTheMessageAlone) {
  h.On("GET", kDeploymentURL + "/backups", {{503, "try later"}});
  auto outcome = h.Run(NewDeploymentBackupsList, {"demo"});
  ASSERT_TRUE(outcome.failed());
  EXPECT_EQ(outcome.out, "Error response from server. Status code: 503; message: try later\n");
}

// The Download Link row appears only for a downloadable backup, between Status and Is Restorable.
// The created time keeps its offset.
TEST(BackupShow, TheDownloadLinkRowNeedsADownloadableBackup) {
  const std::string url = std::string(kQDS) + "/backups/" + Encode(kBackupCRN);
  const std::vector<std::size_t> w{13, 0};
  for (bool downloadable : {true, false}) {
    Harness h;
    h.On("GET", url,
         {{200, R"({"backup":)" +
                    backupJSON(kBackupCRN, "scheduled", "2024-01-02T03:04:05-05:00", downloadable) +
                    "}"}});
    auto outcome = h.Run(NewBackupShow, {kBackupCRN});
    ASSERT_TRUE(outcome.status) << outcome.out;
    std::string expected = Line({"Key", "Value"}, w) + Line({"ID", kBackupCRN}, w) +
                           Line({"Deployment ID", "dep"}, w) + Line({"Type", "scheduled"}, w) +
                           Line({"Created At", "2024-01-02T03:04:05-05:00"}, w) +
                           Line({"Status", "completed"}, w);
    if (downloadable) {
      expected += Line({"Download Link", "https://dl.test/" + std::string(kBackupCRN)}, w);
    }
    expected += Line({"Is Restorable", "true"}, w);
    EXPECT_EQ(outcome.out, expected);
  }
}

// A 404 from the backup fetch is returned to the framework. Without QDS_API, an ID that is not a
// CRN fails before any request is made.
TEST(BackupShow, ErrorsAreReturned) {
  Harness h;
  h.On("GET", std::string(kQDS) + "/backups/" + Encode(kBackupCRN), {{404, "Backup not found"}});
  EXPECT_EQ(h.Run(NewBackupShow, {kBackupCRN}).out,
            "FAILED\nError response from server. Status code: 404; message: Backup not found\n\n");
  Harness notACRN;
  notACRN.env.variables.erase("QDS_API");
  EXPECT_EQ(notACRN.Run(NewBackupShow, {"b1"}).out,
            "FAILED\nGiven CRN is in an invalid format\n\n");
}

// ---- deployment-configuration

class Configuration : public ::testing::Test {
 protected:
  std::string url() const { return kDeploymentURL + "/configuration"; }
  Harness h;
};

// The PATCH body sorts the top-level names but keeps the nested order and the number text as
// written. The output ends with the task-show command line for the returned task.
TEST_F(Configuration, SendsTheSettingsAsWrittenAndFollowsTheTask) {
  h.Demo();
  h.On("PATCH", url(), {{202, R"({"task":)" + TaskJSON("queued", 0) + "}"}});
  auto outcome = h.Run(NewDeploymentConfiguration,
                       {"demo", R"({"work_mem": 4.50, "b": {"y": 1, "x": 1e2}})", "-n"});
  ASSERT_TRUE(outcome.status) << outcome.out;
  EXPECT_EQ(h.BodyOf("PATCH", url()), R"({"b":{"y":1,"x":1e2},"work_mem":4.50})");
  EXPECT_TRUE(outcome.out.starts_with(
      "The deployment's configuration is being changed with this task:\n\nKey   "))
      << outcome.out;
  EXPECT_TRUE(
      outcome.out.ends_with("\nTo monitor the progress of this task run:\n"
                            "norvalecloud qst task-show " +
                            std::string(kTaskCRN) + "\n"));
}

// "null" sends an empty object, and --json prints the returned task object.
TEST_F(Configuration, NullSendsAnEmptyObject) {
  h.Demo();
  h.On("PATCH", url(), {{202, R"({"task":)" + TaskJSON("queued", 0) + "}"}});
  auto outcome = h.Run(NewDeploymentConfiguration, {"demo", "null", "--json"});
  ASSERT_TRUE(outcome.status);
  EXPECT_EQ(h.BodyOf("PATCH", url()), "{}");
  EXPECT_TRUE(outcome.out.starts_with("{\n \"task\": {")) << outcome.out;
}

// A name the inventory cannot find fails before the settings are parsed, so the malformed settings
// are never reported.
TEST_F(Configuration, TheLookupComesBeforeTheSettings) {
  h.On("GET", std::string(kInventory) + "/v1/resource_instances?name=nope",
       {{200, R"({"resources":[]})"}});
  auto outcome = h.Run(NewDeploymentConfiguration, {"nope", "[not json"});
  ASSERT_TRUE(outcome.failed());
  EXPECT_EQ(outcome.out, "FAILED\nNothing found matching name nope\n\n");
}

// Settings that are not an object fail after the lookup and before any PATCH, so the inventory
// lookup is the only request made.
TEST_F(Configuration, MalformedSettingsSendNothing) {
  h.Demo();
  auto outcome = h.Run(NewDeploymentConfiguration, {"demo", "[1, 2]"});
  ASSERT_TRUE(outcome.failed());
  EXPECT_EQ(outcome.out, "FAILED\nCould not parse JSON: expected an object, got an array\n\n");
  EXPECT_EQ(h.Calls().size(), 1u);
}

// A rejected PATCH is returned to the framework, which prints FAILED with the raw response body as
// the message.
TEST_F(Configuration, ARejectionIsReturned) {
  h.Demo();
  h.On("PATCH", url(), {{422, R"({"errors":"Unknown configuration setting 'x'"})"}});
  auto outcome = h.Run(NewDeploymentConfiguration, {"demo", R"({"x":1})"});
  ASSERT_TRUE(outcome.failed());
  EXPECT_FALSE(qst::IsAlreadyReported(outcome.status.error()));
  EXPECT_EQ(outcome.out,
            "FAILED\nError response from server. Status code: 422; message: "
            "{\"errors\":\"Unknown configuration setting 'x'\"}\n\n");
}

}  // namespace
}  // namespace read_commands
