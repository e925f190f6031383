/*
 * Tests the models' JSON mapping. DecodeJSON parses text into a record, Encode turns a record back
 * into a JSON value, and Write serialises that value. The tests fix member order, null and missing
 * keys, error messages with member paths, optional sections, absent versus empty lists, raw JSON
 * kept as it arrived, and the date comparators used for sorting. The decode and roundTrip helpers
 * carry the common text-to-record-to-text path.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "plugin/models/models.hpp"

namespace {

using kit::json::Value;
using kit::json::Write;
namespace models = qst::models;

// Parses the text and decodes it, failing the test on an error.
template <class T>
T decode(std::string_view text) {
  auto record = models::DecodeJSON<T>(text);
  EXPECT_TRUE(record.has_value()) << text << ": " << record.error().message;
  // On failure a default T is returned so the test keeps running; the EXPECT above already records
  // the failure.
  return record ? std::move(*record) : T{};
}

template <class T>
std::string roundTrip(std::string_view text) {
  // The output follows Encode's member order, not the input's, so round trips show that order.
  return Write(models::Encode(decode<T>(text)));
}

TEST(Records, TaskWithFewKeysLeavesTheOthersEmptyAndWritesAllInOrder) {
  // The unknown key "extra" is ignored, and members whose keys are missing stay empty.
  auto wrapper = decode<models::TaskWrapper>(
      R"({"task":{"id":"crn:t1","created_at":"2019-03-04T10:11:12Z","progress_percent":50,"extra":[1]}})");
  const auto& task = wrapper.Task;
  EXPECT_EQ(task.ID, "crn:t1");
  EXPECT_EQ(task.ProgressPercent, 50);
  EXPECT_EQ(task.CreatedAt.Format(), "2019-03-04T10:11:12Z");
  EXPECT_EQ(task.Description, "");
  EXPECT_EQ(task.Status, "");
  EXPECT_EQ(task.DeploymentID, "");
  // Every member is written, empty ones included, in a fixed order with created_at last, whatever
  // order the input used.
  EXPECT_EQ(Write(models::Encode(wrapper)),
            R"({"task":{"id":"crn:t1","description":"","status":"","deployment_id":"",)"
            R"("progress_percent":50,"created_at":"2019-03-04T10:11:12Z"}})");
}

TEST(Records, NullsAndMissingKeysLeaveMembersEmpty) {
  // Null values decode the same as missing keys.
  auto task = decode<models::Task>(R"({"id":null,"progress_percent":null,"created_at":null})");
  EXPECT_EQ(task.ID, "");
  EXPECT_EQ(task.ProgressPercent, 0);
  EXPECT_TRUE(task.CreatedAt.IsZero());
  // The zero time is written as year one at midnight UTC rather than left out.
  EXPECT_EQ(Write(models::Encode(task)),
            R"({"id":"","description":"","status":"","deployment_id":"","progress_percent":0,)"
            R"("created_at":"0001-01-01T00:00:00Z"})");
  // A top-level null decodes to an empty Backups, whose absent list is written as null.
  EXPECT_EQ(roundTrip<models::Backups>("null"), R"({"backups":null})");
}

TEST(Records, WrongKindsFailWithTheMemberNamed) {
  // Integers must be written as integer literals: a string is rejected, and so are 50.0 and 1e2
  // though their values are whole. Values beyond the signed 64-bit range are named as such. Times
  // must be real RFC 3339 dates; 2019 is not a leap year, so February 29 fails. Each message names
  // the dotted path to the member.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"task":{"progress_percent":"50"}})",
       R"(invalid value for "task.progress_percent": expected an integer, got a string)"},
      {R"({"task":{"progress_percent":1.5}})",
       R"(invalid value for "task.progress_percent": expected an integer, got the number 1.5)"},
      {R"({"task":{"progress_percent":50.0}})",
       R"(invalid value for "task.progress_percent": expected an integer, got the number 50.0)"},
      {R"({"task":{"progress_percent":1e2}})",
       R"(invalid value for "task.progress_percent": expected an integer, got the number 1e2)"},
      {R"({"task":{"progress_percent":9223372036854775808}})",
       R"(invalid value for "task.progress_percent": expected an integer, got the number )"
       R"(9223372036854775808 beyond the 64-bit range)"},
      {R"({"task":{"created_at":"2019-02-29T10:00:00Z"}})",
       R"(invalid value for "task.created_at": expected an RFC 3339 time, got "2019-02-29T10:00:00Z")"},
      {R"({"task":{"created_at":1551694272}})",
       R"(invalid value for "task.created_at": expected an RFC 3339 time, got a number)"},
      {R"({"task":{"id":{}}})", R"(invalid value for "task.id": expected a string, got an object)"},
      {R"({"task":[]})", R"(invalid value for "task": expected an object, got an array)"},
      {R"([])", R"(invalid JSON value: expected an object, got an array)"},
  };
  for (const auto& c : cases) {
    auto record = models::DecodeJSON<models::TaskWrapper>(c.text);
    ASSERT_FALSE(record.has_value()) << c.text;
    EXPECT_EQ(record.error().message, c.message);
    // Every one of these failures is classed as a Decode error.
    EXPECT_EQ(record.error().kind, kit::Error::Kind::Decode);
  }
}

TEST(Records, ErrorPathsReachIntoListsAndMaps) {
  struct Case {
    // A function pointer per case lets each case decode a different record type. Paths show list
    // positions as [i] and map keys after a dot.
    std::string (*decode)(std::string_view);
    const char* text;
    const char* message;
  } cases[] = {
      {[](std::string_view t) { return models::DecodeJSON<models::Tasks>(t).error().message; },
       R"({"tasks":[{},{"id":3}]})",
       R"(invalid value for "tasks[1].id": expected a string, got a number)"},
      {[](std::string_view t) { return models::DecodeJSON<models::Backups>(t).error().message; },
       R"({"backups":[{"is_downloadable":"true"}]})",
       R"(invalid value for "backups[0].is_downloadable": expected a boolean, got a string)"},
      {[](std::string_view t) {
         return models::DecodeJSON<models::ConnectionWrapper>(t).error().message;
       },
       R"({"connection":{"cli":{"environment":{"PGSSLMODE":1}}}})",
       R"(invalid value for "connection.cli.environment.PGSSLMODE": expected a string, got a number)"},
      {[](std::string_view t) {
         return models::DecodeJSON<models::ConnectionWrapper>(t).error().message;
       },
       R"({"connection":{"rediss":{"database":"0"}}})",
       R"(invalid value for "connection.rediss.database": expected an integer, got a string)"},
      {[](std::string_view t) {
         return models::DecodeJSON<models::ResourcesResponse>(t).error().message;
       },
       R"({"resources":[{"plan_history":[{"start_date":false}]}]})",
       R"(invalid value for "resources[0].plan_history[0].start_date": expected a string, got a boolean)"},
      {[](std::string_view t) { return models::DecodeJSON<models::Task>(t).error().message; },
       "<html>busy</html>", nullptr},
  };
  for (const auto& c : cases) {
    std::string message = c.decode(c.text);
    if (c.message) {
      EXPECT_EQ(message, c.message);
    } else {
      // A prefix check: text that is not JSON at all gives a message starting with "invalid JSON:
      // ".
      EXPECT_EQ(message.rfind("invalid JSON: ", 0), 0u) << message;
    }
  }
}

TEST(Records, DatabaseSectionsCarryTheURIPartAtTheirOwnLevel) {
  // URI keys sit beside "database" at the same level, yet decode into the embedded URIConnection.
  auto postgres = decode<models::PostgresConnection>(
      R"({"composed":["postgres://u@h:5432/db"],"hosts":[{"hostname":"h","port":5432}],"database":"maindb"})");
  ASSERT_TRUE(postgres.URIConnection.has_value());
  EXPECT_EQ(postgres.URIConnection->Composed, std::vector<std::string>{"postgres://u@h:5432/db"});
  ASSERT_EQ(postgres.URIConnection->Hosts.size(), 1u);
  EXPECT_EQ(postgres.URIConnection->Hosts[0].Port, 5432);
  EXPECT_EQ(postgres.Database, "maindb");

  // With only "database" present there is no URI part, so encoding writes back only the database.
  auto onlyDatabase = decode<models::PostgresConnection>(R"({"database":"db"})");
  EXPECT_FALSE(onlyDatabase.URIConnection.has_value());
  EXPECT_EQ(Write(models::Encode(onlyDatabase)), R"({"database":"db"})");

  // An unrelated key creates no URI part, and the Redis database is an integer, so 0 stays 0.
  auto redis = decode<models::RedissConnection>(R"({"database":0,"unrelated":1})");
  EXPECT_EQ(redis.Database, 0);
  EXPECT_FALSE(redis.URIConnection.has_value());

  // A URI key that is present, even as null, brings the embedded part into being.
  auto mongo = decode<models::MongoConnection>(R"({"composed":null})");
  ASSERT_TRUE(mongo.URIConnection.has_value());
  // Composed records whether its key held a value: null leaves it not present, though the URI part
  // exists.
  EXPECT_FALSE(mongo.URIConnection->Composed.present());
  // With no known key there is nothing to write, so the section encodes as an empty object.
  EXPECT_EQ(roundTrip<models::AMQPSConnection>(R"({"x":1})"), "{}");
}

TEST(Records, DatabaseSectionWritesURIMembersFirstInOrder) {
  // Once the URI part exists, all its members are written first in their fixed order, with
  // defaults filled in, followed by certificate and database.
  EXPECT_EQ(
      roundTrip<models::PostgresConnection>(
          R"({"database":"db","certificate":{"name":"n","certificate_base64":"Yw=="},"path":"/db",)"
          R"("type":"uri","query_options":{"sslmode":"verify-full"}})"),
      R"({"type":"uri","composed":null,"scheme":"","hosts":null,"path":"/db",)"
      R"("query_options":{"sslmode":"verify-full"},)"
      R"("authentication":{"method":"","username":"","password":""},)"
      R"("certificate":{"name":"n","certificate_base64":"Yw=="},"database":"db"})");
}

TEST(Records, ConnectionLeavesOutAbsentSections) {
  // The unknown section is kept as an empty object and the null grpc section is left out.
  // Environment keys come out sorted, and a null inner argument list stays null.
  EXPECT_EQ(roundTrip<models::ConnectionWrapper>(
                R"({"connection":{"unknown":{"ignored":true},"grpc":null,"cli":{"bin":"psql",)"
                R"("composed":[],"arguments":[["a","b"],null],"environment":{"B":"2","A":"1"}}}})"),
            R"({"connection":{"cli":{"type":"","composed":[],"environment":{"A":"1","B":"2"},)"
            R"("bin":"psql","arguments":[["a","b"],null],"certificate":null},"unknown":{}}})");
  EXPECT_EQ(roundTrip<models::ConnectionWrapper>("{}"), R"({"connection":{}})");
}

TEST(Records, ListsTellAbsentFromEmpty) {
  // An absent list is written as null, while an empty one stays [].
  EXPECT_EQ(roundTrip<models::Tasks>("{}"), R"({"tasks":null})");
  EXPECT_EQ(roundTrip<models::Tasks>(R"({"tasks":[]})"), R"({"tasks":[]})");
  EXPECT_EQ(roundTrip<models::CLIConnection>("{}"),
            R"({"type":"","composed":null,"environment":null,"bin":"","arguments":null,)"
            R"("certificate":null})");

  // A List made from a vector is present even when empty and writes []. A default-constructed List
  // writes null.
  models::List<models::Backup> filtered(std::vector<models::Backup>{});
  EXPECT_EQ(Write(models::Encode(filtered)), "[]");
  EXPECT_EQ(Write(models::Encode(models::List<models::Backup>{})), "null");
}

TEST(Records, MembersLeftOutWhenEmpty) {
  // Unset optional members are left out. A member set to 0 is written, so presence, not value,
  // decides.
  models::SetGroup cpuOnly;
  cpuOnly.Group.CPU = models::CPUGroupSet{3};
  EXPECT_EQ(Write(models::Encode(cpuOnly)), R"({"group":{"cpu":{"allocation_count":3}}})");

  models::SetGroup memoryZero;
  memoryZero.Group.Memory = models::MemoryGroupSet{0};
  EXPECT_EQ(Write(models::Encode(memoryZero)), R"({"group":{"memory":{"allocation_mb":0}}})");

  models::UserWrapper passwordOnly;
  // A password set to an empty string is written; the unset username is left out.
  passwordOnly.User.Password = "";
  EXPECT_EQ(Write(models::Encode(passwordOnly)), R"({"user":{"password":""}})");

  models::UserWrapper both{{std::string("admin2"), std::string("pw")}};
  EXPECT_EQ(Write(models::Encode(both)), R"({"user":{"username":"admin2","password":"pw"}})");

  // An empty address list leaves the whole member out. A listed address writes its missing
  // description as null.
  EXPECT_EQ(roundTrip<models::WhitelistIPAddressListWrapper>(R"({"ip_addresses":[]})"), "{}");
  EXPECT_EQ(roundTrip<models::WhitelistIPAddressListWrapper>(
                R"({"ip_addresses":[{"address":"1.2.3.4"}]})"),
            R"({"ip_addresses":[{"description":null,"address":"1.2.3.4"}]})");
  EXPECT_EQ(roundTrip<models::WhitelistIPAddressWrapper>("{}"),
            R"({"ip_address":{"description":null,"address":null}})");

  // An absent memory or disk group writes null. A present cpu group writes all its members,
  // filling the missing ones with zero or false.
  EXPECT_EQ(roundTrip<models::Groups>(
                R"({"groups":[{"id":"member","count":3,"cpu":{"units":"count"}}]})"),
            R"({"groups":[{"id":"member","count":3,"memory":null,)"
            R"("cpu":{"units":"count","allocation_count":0,"minimum_count":0,"step_size_count":0,)"
            R"("is_adjustable":false},"disk":null}]})");
}

TEST(Records, AnyJSONKeepsWhatArrived) {
  // Raw JSON keeps each number's text as written, including trailing zeros, exponents and integers
  // beyond 64 bits.
  const char* text = R"({"deployment":{"id":"d","platform_options":{"z":1,"a":[1.0,2.50,1e3,0.1,)"
                     R"(12345678901234567890123,-7,true,null,"\u00e9<"],"nested":{}}}})";
  auto wrapper = decode<models::DeploymentWrapper>(text);
  EXPECT_EQ(
      Write(wrapper.Deployment.PlatformOptions),
      R"({"z":1,"a":[1.0,2.50,1e3,0.1,12345678901234567890123,-7,true,null,"é\u003c"],"nested":{}})");
  EXPECT_EQ(
      Write(models::Encode(wrapper.Deployment).at("platform_options")),
      R"({"a":[1.0,2.50,1e3,0.1,12345678901234567890123,-7,true,null,"é\u003c"],"nested":{},"z":1})");
  // NumberOf reads a number from its text, so 1e3 gives 1000 and 0.1 gives 0.1. Element 6 is true,
  // not a number, so it gives nullopt.
  EXPECT_EQ(models::NumberOf(wrapper.Deployment.PlatformOptions["a"][2]), 1000.0);
  EXPECT_EQ(models::NumberOf(wrapper.Deployment.PlatformOptions["a"][3]), 0.1);
  EXPECT_EQ(models::NumberOf(wrapper.Deployment.PlatformOptions["a"][6]), std::nullopt);

  // A missing platform_options is JSON null, and a string value is kept as it came.
  EXPECT_TRUE(decode<models::Deployment>("{}").PlatformOptions.is_null());
  EXPECT_EQ(roundTrip<models::Deployment>(R"({"platform_options":"text"})"),
            R"({"id":"","name":"","type":"","platform_options":"text","version":"",)"
            R"("admin_username":""})");
}

TEST(Records, AnyJSONIsWrittenWithSortedKeysAndTheNumbersAsTheyArrived) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"c":1E3,"a":1.50})", "{\n \"a\": 1.50,\n \"c\": 1E3\n}"},
      {R"({"b":{"y":[{"q":12345678901234567890,"p":-0.0}],"x":2},"B":1,"a":null})",
       "{\n \"B\": 1,\n \"a\": null,\n \"b\": {\n  \"x\": 2,\n  \"y\": [\n   {\n"
       "    \"p\": -0.0,\n    \"q\": 12345678901234567890\n   }\n  ]\n }\n}"},
      {"[3.10,{\"z\":1,\"y\":2}]", "[\n 3.10,\n {\n  \"y\": 2,\n  \"z\": 1\n }\n]"},
  };
  // The second argument to Write indents one space per level. Keys are sorted by byte, so "B"
  // comes before "a". Deployment options and URI query options are written the same way.
  for (const auto& [options, expected] : cases) {
    const std::string deployment = std::string(R"({"platform_options":)") + options + "}";
    EXPECT_EQ(
        Write(models::Encode(decode<models::Deployment>(deployment)).at("platform_options"), 1),
        expected);
    const std::string connection = std::string(R"({"type":"uri","query_options":)") + options + "}";
    EXPECT_EQ(
        Write(models::Encode(decode<models::URIConnection>(connection)).at("query_options"), 1),
        expected);
  }
}

TEST(Records, ConfigurationSettingsAreWrittenInByteOrderWithTheirWrittenForm) {
  auto settings =
      decode<models::ConfigurationSettings>(R"({ "b": 1.50, "a": { "x": [1, 2e0] }, "B": null })");
  // Keys come out in byte order, and each number keeps its written form, such as 1.50 and 2e0.
  EXPECT_EQ(Write(models::Encode(settings)), R"({"B":null,"a":{"x":[1,2e0]},"b":1.50})");
  EXPECT_TRUE(decode<models::ConfigurationSettings>("null").empty());
  // A top-level null gives empty settings, while an array is not accepted.
  EXPECT_FALSE(models::DecodeJSON<models::ConfigurationSettings>("[1]").has_value());
}

TEST(Records, ResourceRoundTripsEveryMemberInOrder) {
  // The input is already in Encode's order, so an exact round trip shows every member is kept and
  // written in that order. created_at stays a plain string here, fractional seconds included.
  const char* text =
      R"({"account_id":"acc","create_time":1551694272,"created_at":"2019-03-04T10:11:12.123Z",)"
      R"("crn":"crn:v1:norvale:public:quillstone-postgresql:us-south:a/acc:inst::",)"
      R"("dashboard_url":"/dash","deleted_at":"","guid":"g","id":"i",)"
      R"("last_operation":{"type":"create","state":"succeeded","description":"done",)"
      R"("updated_at":"2019-03-04"},"name":"pg","plan_history":[{"resource_plan_id":"p",)"
      R"("start_date":"2019-03-04"}],"region_id":"us-south","resource_aliases_url":"/al",)"
      R"("resource_bindings_url":"/bi","resource_group_id":"rg","resource_id":"r",)"
      R"("resource_keys_url":"/ke","resource_plan_id":"p","state":"active","type":"service_instance",)"
      R"("updated_at":"2019-03-05"})";
  auto resource = decode<models::Resource>(text);
  EXPECT_EQ(resource.CreatedAt, "2019-03-04T10:11:12.123Z");
  EXPECT_EQ(resource.LastOperation.Description, "done");
  // The member StartData holds the "start_date" key.
  EXPECT_EQ(resource.PlanHistory.at(0).StartData, "2019-03-04");
  EXPECT_EQ(resource.ResourceBindingsURL, "/bi");
  EXPECT_EQ(Write(models::Encode(resource)), text);

  auto page = decode<models::ResourcesResponse>(
      R"({"rows_count":2,"next_url":"/v1/resource_instances?start=x","resources":[{"name":"a"},{"name":"b"}]})");
  EXPECT_EQ(page.RowsCount, 2);
  EXPECT_EQ(page.NextURL, "/v1/resource_instances?start=x");
  ASSERT_EQ(page.Resources.size(), 2u);
  EXPECT_EQ(page.Resources[1].Name, "b");
}

TEST(Records, InventoryErrorIsAnErrorUnlessAllMembersAreEmpty) {
  auto error = decode<models::InventoryError>(
      R"({"message":"Instance not found","status_code":404,"other":1})");
  // The message and status code are read, while the unknown key "other" is ignored. Text() builds
  // its sentence from those two values.
  EXPECT_FALSE(error.IsEmpty());
  EXPECT_EQ(error.Text(),
            "Error response from server. Status code: 404; message: Instance not found.");
  // "error" is not one of its members, so an object holding only it is empty. A transaction id
  // alone is enough to count as an error.
  EXPECT_TRUE(decode<models::InventoryError>(R"({"error":"x"})").IsEmpty());
  EXPECT_FALSE(decode<models::InventoryError>(R"({"transaction_id":"t"})").IsEmpty());
}

TEST(Records, TasksAndBackupsSortNewestFirstAcrossZonesAndFractions) {
  auto tasks = decode<models::Tasks>(R"({"tasks":[{"id":"10","created_at":"2019-03-04T10:00:00Z"},)"
                                     R"({"id":"12","created_at":"2019-03-04T12:00:00Z"},)"
                                     R"({"id":"11","created_at":"2019-03-04T11:00:00Z"}]})");
  // Sorts newest first: 12:00, then 11:00, then 10:00.
  std::sort(tasks.Tasks.begin(), tasks.Tasks.end(), models::TaskByDateDescending{});
  std::vector<std::string> order;
  for (const auto& t : tasks.Tasks) order.push_back(t.ID);
  EXPECT_EQ(order, (std::vector<std::string>{"12", "11", "10"}));

  auto backups =
      decode<models::Backups>(R"({"backups":[{"id":"a","created_at":"2019-03-04T10:00:00.25Z"},)"
                              R"({"id":"b","created_at":"2019-03-04T11:30:00+02:00"},)"
                              R"({"id":"c","created_at":"2019-03-04T10:00:00.5Z"},)"
                              R"({"id":"d","created_at":"2019-03-04T05:00:00-05:30"}]})");
  // Times compare as instants across zones and fractions. d is 05:00 at minus 05:30, so 10:30 UTC.
  // c is 10:00:00.5 and a is 10:00:00.25. b is 11:30 at plus 02:00, so 09:30 UTC. That gives d, c,
  // a, b.
  std::sort(backups.Backups.begin(), backups.Backups.end(), models::BackupByDateDescending{});
  order.clear();
  for (const auto& b : backups.Backups) order.push_back(b.ID);
  EXPECT_EQ(order, (std::vector<std::string>{"d", "c", "a", "b"}));
  // Sorting keeps each time in the zone it arrived in.
  EXPECT_EQ(backups.Backups[0].CreatedAt.Format(), "2019-03-04T05:00:00-05:30");
}

}  // namespace
