/*
 * Tests how decoded database connection records become text tables. ConnectionsFor picks an
 * adapter from a database type and a decoded Connection. PrintConnectionTable then writes one of
 * two layouts to a UI: a compact table of composed strings, or with all set a full table of every
 * field. Either layout can be limited by the only filter. The fixture turns colour off before each
 * test, so output compares byte for byte. AbbreviatedCertificate's truncation is tested
 * separately.
 */
#include "plugin/databases/connections.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "kit/core/fake_environment.hpp"
#include "kit/terminal/color.hpp"
#include "plugin/models/models.hpp"

namespace {

namespace databases = qst::databases;
namespace models = qst::models;

// A decode error is reported as a test failure. The helper still returns an empty Connection, so
// the table code runs and the test goes on.
models::Connection decode(std::string_view text) {
  auto record = models::DecodeJSON<models::Connection>(text);
  EXPECT_TRUE(record.has_value()) << record.error().message;
  return record ? *record : models::Connection{};
}

class ConnectionTables : public ::testing::Test {
 protected:
  // Colour is switched off before every test, so no escape sequences appear in the expected text.
  // The FakeEnvironment lives only in this method, so the setting must outlive it.
  void SetUp() override {
    kit::FakeEnvironment env;
    env.variables["NORVALECLOUD_COLOR"] = "false";
    kit::terminal::InitColorSupport(env);
  }

  // Renders one table into a string: the record is decoded, the adapter for the type is chosen,
  // and the table is printed through a UI over string streams with the given all and only options.
  // The input stream is left empty.
  std::string print(std::string_view type, std::string_view record, bool all,
                    std::string_view only = "") {
    std::istringstream in;
    std::ostringstream out;
    auto ui = kit::terminal::NewUI(in, out);
    auto adapter = databases::ConnectionsFor(type, decode(record));
    databases::PrintConnectionTable(*adapter, *ui, all, only);
    return out.str();
  }
};

// Three sections used by several tests. The postgres member has two hosts and a certificate longer
// than 32 characters. The https member has one host. The cli member has environment variables out
// of key order and a short certificate.
constexpr std::string_view kPostgres = R"({
  "postgres": {
    "type": "uri", "scheme": "postgres", "path": "/ibmclouddb",
    "composed": ["postgres://admin:pw@h1:5432/ibmclouddb", "postgres://admin:pw@h2:5433/ibmclouddb"],
    "hosts": [{"hostname": "h1", "port": 5432}, {"hostname": "h2", "port": 5433}],
    "authentication": {"method": "direct", "username": "admin", "password": "pw"},
    "query_options": {"sslmode": "verify-full"},
    "certificate": {"name": "cert-1", "certificate_base64": "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo="},
    "database": "ibmclouddb"
  },
  "https": {
    "type": "uri", "scheme": "https", "path": "", "composed": ["https://admin:pw@h1:443"],
    "hosts": [{"hostname": "h1", "port": 443}],
    "authentication": {"method": "direct", "username": "admin", "password": "pw"}
  },
  "cli": {
    "type": "cli", "bin": "psql",
    "composed": ["PGPASSWORD=pw psql 'host=h1 port=5432'"],
    "environment": {"PGSSLROOTCERT": "/root/cert-1", "PGPASSWORD": "pw"},
    "arguments": [["a", "b", "c"], ["host=h1"]],
    "certificate": {"name": "cert-1", "certificate_base64": "short"}
  }
})";

TEST_F(ConnectionTables, CompactTableLabelsTheFirstRowOfEachSection) {
  // Only the first row of each section carries its label; later rows of the same section start
  // with spaces. Every cell is followed by three spaces. The postgres member has two composed
  // strings, so it takes two rows, labelled once.
  EXPECT_EQ(print("postgresql", kPostgres, false),
            "Type         Connection String   \n"
            "PostgreSQL   postgres://admin:pw@h1:5432/ibmclouddb   \n"
            "             postgres://admin:pw@h2:5433/ibmclouddb   \n"
            "URI          https://admin:pw@h1:443   \n"
            "CLI          PGPASSWORD=pw psql 'host=h1 port=5432'   \n");
}

TEST_F(ConnectionTables, OnlyFilterPicksTheSections) {
  struct Case {
    const char* only;
    bool all;
    std::vector<std::string> labels;  // first cells of the rows that carry a label
  } cases[] = {
      {"", false, {"PostgreSQL", "URI", "CLI"}},
      {"app", false, {"PostgreSQL", "URI"}},
      {"cli", false, {"CLI"}},
      {"app", true, {"PostgreSQL", "URI"}},
      {"cli", true, {"CLI"}},
  };
  for (const auto& c : cases) {
    // With an empty filter all three sections appear. "app" keeps the database-specific and URI
    // sections, and "cli" keeps only CLI. The filter acts the same in compact and full mode.
    std::istringstream lines(print("postgresql", kPostgres, c.all, c.only));
    std::string line;
    // The heading row is skipped: it starts with a non-space and would count as a label.
    std::getline(lines, line);  // heading
    std::vector<std::string> labels;
    while (std::getline(lines, line)) {
      if (!line.empty() && line[0] != ' ') labels.push_back(line.substr(0, line.find(' ')));
    }
    EXPECT_EQ(labels, c.labels) << "only=" << c.only << " all=" << c.all;
  }
}

TEST_F(ConnectionTables, FullTableShowsEveryField) {
  // The URI section shows the database name "ibmclouddb" although the https member has none.
  // Environment rows come sorted by key, though PGSSLROOTCERT arrived first. Argument lists print
  // as bracketed, comma-joined items. The 36-character base64 certificate is cut to its first 32
  // characters plus "...", and "short" becomes "short...". A blank padded row follows each
  // URI-style section but not the CLI one.
  EXPECT_EQ(
      print("postgresql", kPostgres, true),
      "Section      Name             Index           Value   \n"
      "PostgreSQL   Type                             uri   \n"
      "             Scheme                           postgres   \n"
      "             Path                             /ibmclouddb   \n"
      "             Database                         ibmclouddb   \n"
      "             Authentication   Username        admin   \n"
      "             Authentication   Password        pw   \n"
      "             Authentication   Method          direct   \n"
      "             Hosts            0               h1:5432   \n"
      "             Hosts            1               h2:5433   \n"
      "             Composed         0               postgres://admin:pw@h1:5432/ibmclouddb   \n"
      "             Composed         1               postgres://admin:pw@h2:5433/ibmclouddb   \n"
      "             Certificate      Name            cert-1   \n"
      "             Certificate      Base64          QUJDREVGR0hJSktMTU5PUFFSU1RVVldY...   \n"
      "                                                 \n"
      "URI          Type                             uri   \n"
      "             Scheme                           https   \n"
      "             Path                                \n"
      "             Database                         ibmclouddb   \n"
      "             Authentication   Username        admin   \n"
      "             Authentication   Password        pw   \n"
      "             Authentication   Method          direct   \n"
      "             Hosts            0               h1:443   \n"
      "             Composed         0               https://admin:pw@h1:443   \n"
      "                                                 \n"
      "CLI          Type                             cli   \n"
      "             Bin                              psql   \n"
      "             Composed         0               PGPASSWORD=pw psql 'host=h1 port=5432'   \n"
      "             Environment      PGPASSWORD      pw   \n"
      "             Environment      PGSSLROOTCERT   /root/cert-1   \n"
      "             Arguments        0               [a,b,c]   \n"
      "             Arguments        1               [host=h1]   \n"
      "             Certificate      Name            cert-1   \n"
      "             Certificate      Base64          short...   \n");
}

TEST_F(ConnectionTables, RedisShowsTheDatabaseNumber) {
  // The Redis database is an integer and prints as "0". Missing authentication still prints its
  // three rows with empty values. The blank row follows the section even when it is the last one.
  const std::string out = print("redis", R"({"rediss": {
      "type": "uri", "scheme": "rediss", "composed": ["rediss://u:p@h:6379/0"],
      "hosts": [{"hostname": "h", "port": 6379}], "database": 0}})",
                                true);
  EXPECT_EQ(out,
            "Section   Name             Index      Value   \n"
            "Redis     Type                        uri   \n"
            "          Scheme                      rediss   \n"
            "          Path                           \n"
            "          Database                    0   \n"
            "          Authentication   Username      \n"
            "          Authentication   Password      \n"
            "          Authentication   Method        \n"
            "          Hosts            0          h:6379   \n"
            "          Composed         0          rediss://u:p@h:6379/0   \n"
            "                                         \n");
}

// Shows which member each type reads: postgresql reads postgres, redis reads rediss, mongodb reads
// mongodb, etcd reads grpc, and rabbitmq reads amqps. elasticsearch and db2 show only URI and CLI.
// Types match case-sensitively, so "PostgreSQL" is treated like an unknown type.
TEST_F(ConnectionTables, AdaptersPickTheSectionOfTheirType) {
  // Every member present, each composed string naming its member.
  constexpr std::string_view kAll = R"({
    "postgres": {"composed": ["postgres"]}, "rediss": {"composed": ["rediss"]},
    "mongodb": {"composed": ["mongodb"]}, "grpc": {"composed": ["grpc"]},
    "amqps": {"composed": ["amqps"]}, "https": {"composed": ["https"]},
    "unknown": {}, "cli": {"composed": ["cli"]}})";
  struct Case {
    const char* type;
    const char* expected;
  } cases[] = {
      {"postgresql", "PostgreSQL   postgres   \nURI          https   \nCLI          cli   \n"},
      {"redis", "Redis   rediss   \nURI     https   \nCLI     cli   \n"},
      {"mongodb", "MongoDB   mongodb   \nURI       https   \nCLI       cli   \n"},
      {"etcd", "GRPC   grpc   \nURI    https   \nCLI    cli   \n"},
      {"rabbitmq", "AMQPS   amqps   \nURI     https   \nCLI     cli   \n"},
      {"elasticsearch", "URI    https   \nCLI    cli   \n"},
      {"db2", "URI    https   \nCLI    cli   \n"},
      {"PostgreSQL", "URI    https   \nCLI    cli   \n"},  // compared exactly
  };
  for (const auto& c : cases) {
    const std::string out = print(c.type, kAll, false);
    // The heading is cut off because its column widths depend on the labels present.
    EXPECT_EQ(out.substr(out.find('\n') + 1), c.expected) << c.type;
  }
  // Both types print no own section, yet their adapters differ: the elasticsearch adapter's
  // display name is empty, while db2 reports "URI".
  EXPECT_EQ(databases::ConnectionsFor("elasticsearch", {})->DisplayName(), "");
  EXPECT_EQ(databases::ConnectionsFor("db2", {})->DisplayName(), "URI");
}

TEST_F(ConnectionTables, MissingSectionsAndEmptyListsWriteNothing) {
  // A type whose own member is missing, or holds only the database name, has no
  // database-specific section; an empty composed list writes no label.
  EXPECT_EQ(
      print("postgresql", R"({"https": {"composed": []}, "cli": {"composed": ["c"]}})", false),
      "Type   Connection String   \nCLI    c   \n");
  // An empty record still writes the full-table heading and nothing else.
  EXPECT_EQ(print("redis", "{}", true), "Section   Name   Index   Value   \n");
  // A postgres member holding only the database name has no URI part, so it writes no section.
  EXPECT_EQ(print("postgresql", R"({"postgres": {"database": "d"}})", false),
            "Type   Connection String   \n");
  for (const char* type : {"mongodb", "rabbitmq", "etcd"}) {
    // With their own member missing, these adapters report no database URI at all.
    EXPECT_EQ(databases::ConnectionsFor(type, {})->DatabaseURI(), nullptr) << type;
  }
  // The database name of a member without URI part still shows in the HTTPS section.
  EXPECT_EQ(
      print("postgresql", R"({"postgres": {"database": "d"}, "https": {"type": "uri"}})", true),
      "Section   Name             Index      Value   \n"
      "URI       Type                        uri   \n"
      "          Scheme                         \n"
      "          Path                           \n"
      "          Database                    d   \n"
      "          Authentication   Username      \n"
      "          Authentication   Password      \n"
      "          Authentication   Method        \n"
      "                                         \n");
}

TEST(AbbreviatedCertificate, KeepsAtMostThirtyTwoCharacters) {
  // "..." is always appended, even to an empty string, and at most the first 32 characters are
  // kept: 40 characters keep 32, and 32 keep all 32.
  EXPECT_EQ(databases::AbbreviatedCertificate(""), "...");
  EXPECT_EQ(databases::AbbreviatedCertificate("abc"), "abc...");
  EXPECT_EQ(databases::AbbreviatedCertificate(std::string(32, 'x')), std::string(32, 'x') + "...");
  EXPECT_EQ(databases::AbbreviatedCertificate(std::string(40, 'y')), std::string(32, 'y') + "...");
}

}  // namespace
