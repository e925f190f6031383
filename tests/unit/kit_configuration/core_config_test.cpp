/*
 * Tests a configuration store backed by two JSON files: the main record, and a second record in
 * the .cf subdirectory. Each store is built through NewCoreConfigFromPath over fake environments
 * that record file writes, standard error and a virtual clock. Construction reads nothing, and
 * each file is loaded on first use. Every write re-reads its file under an exclusive flock on the
 * configuration directory. It then merges the change into what is there, keeps unknown members,
 * and replaces the file with a synced write. Failures go to an error handler instead of being
 * returned, and refresh write-backs run aside until FinishWrites.
 */
#include "kit/configuration/core_config.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>

#include <filesystem>
#include <future>
#include <thread>

#include "kit/core/fake_environment.hpp"
#include "kit/encoding/base64.hpp"
#include "unit/kit_configuration/temp_dir.hpp"

namespace kit::configuration {
namespace {

using testing_files::readFile;
using testing_files::TempDir;
using testing_files::writeFile;

// Fixture giving each test a fresh temporary directory, a fake environment, the two file paths and
// the error messages collected from the handler.
class CoreConfigTest : public ::testing::Test {
 protected:
  // Opens a store over the fixture's paths. Every error it reports is appended to `errors`, which
  // tests inspect after each call.
  std::shared_ptr<ReadWriter> open() {
    return NewCoreConfigFromPath(cfPath, sxPath, env,
                                 [this](const Error& error) { errors.push_back(error.message); });
  }
  // Sorted so that comparisons do not depend on the order in which the directory is listed.
  std::vector<std::string> directoryEntries(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir;
  FakeEnvironment env;
  // Neither file nor directory exists at first; a test's writeFile or the store's first use
  // creates them.
  std::string sxPath = dir / ".norvalecloud/config.json";
  std::string cfPath = dir / ".norvalecloud/.cf/config.json";
  std::vector<std::string> errors;
};

// A region ID needs exactly three colon-separated parts, and the cloud name comes from the first
// two. Under norvale, kx gives stratos while kz and kz1 give staging, and another second part
// gives nothing. A first part such as acme is returned as the name. Two or four parts, or an empty
// ID, give an empty name.
TEST(CloudName, FromRegionID) {
  const std::pair<std::string, std::string> cases[] = {
      {"norvale:kx:us-south", "stratos"},
      {"norvale:kz1:us-south", "staging"},
      {"norvale:kz:eu-de", "staging"},
      {"acme:kx:us-south", "acme"},
      {"norvale:kx", ""},
      {"norvale:kx:us-south:x", ""},
      {"norvale:ky:us-south", ""},
      {"", ""},
  };
  for (const auto& [regionID, cloud] : cases) EXPECT_EQ(CloudNameOf(regionID), cloud) << regionID;
}

TEST_F(CoreConfigTest, MissingFileIsCreatedWithEveryMemberOnFirstUse) {
  auto config = open();
  EXPECT_FALSE(testing_files::exists(sxPath));  // construction reads nothing
  // This first accessor call is what loads the missing record and creates the file.
  EXPECT_EQ(config->HTTPTimeout(), 0);
  EXPECT_TRUE(errors.empty());
  // The created record lists every known member in declaration order with two-space indentation.
  // Strings are empty, numbers zero, flags false and the repository list null.
  EXPECT_EQ(readFile(sxPath), R"({
  "APIEndpoint": "",
  "ConsoleEndpoint": "",
  "Region": "",
  "RegionID": "",
  "RegionType": "",
  "IAMEndpoint": "",
  "IAMToken": "",
  "IAMRefreshToken": "",
  "Account": {
    "GUID": "",
    "Name": "",
    "Owner": ""
  },
  "ResourceGroup": {
    "GUID": "",
    "Name": "",
    "State": "",
    "Default": false,
    "QuotaID": ""
  },
  "PluginRepos": null,
  "SSLDisabled": false,
  "Locale": "",
  "Trace": "",
  "ColorEnabled": "",
  "HTTPTimeout": 0,
  "CLIInfoEndpoint": "",
  "CheckCLIVersionDisabled": false,
  "UsageStatsDisabled": false,
  "SDKVersion": "",
  "UpdateCheckInterval": 0,
  "UpdateRetryCheckInterval": 0,
  "UpdateNotificationInterval": 0
})");
  // The new file is for its owner only, and the created directory is owner-only too.
  EXPECT_EQ(testing_files::modeOf(sxPath), 0600u);
  EXPECT_EQ(testing_files::modeOf(dir / ".norvalecloud"), 0700u);
  EXPECT_FALSE(testing_files::exists(cfPath));  // the other store is loaded only when used
}

// The first use of CFConfig() creates the second file. It is stamped version 3, with the client
// name "cf", one default plugin repository, and its keys in a fixed declared order rather than
// sorted.
TEST_F(CoreConfigTest, NewCloudFoundryFileHasVersion3AndTheCommunityRepository) {
  auto config = open();
  EXPECT_EQ(config->CFConfig().UAAOAuthClient(), "cf");
  auto written = json::Value::parse(readFile(cfPath));
  EXPECT_EQ(written["ConfigVersion"], 3);
  EXPECT_EQ(written["UAAOAuthClient"], "cf");
  EXPECT_EQ(written["UAAOAuthClientSecret"], "");
  EXPECT_EQ(json::Write(written["PluginRepos"]),
            R"([{"Name":"CF-Community","URL":"https://plugins.cloudfoundry.org"}])");
  EXPECT_EQ(json::Write(written["OrganizationFields"]["QuotaDefinition"]),
            R"({"name":"","memory_limit":0,"instance_memory_limit":0,"total_routes":0,)"
            R"("total_services":0,"non_basic_services_allowed":false,"app_instance_limit":0})");
  std::vector<std::string> keys;
  for (const auto& [key, value] : written.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"ConfigVersion",
                                            "Target",
                                            "APIVersion",
                                            "AuthorizationEndpoint",
                                            "LoggregatorEndpoint",
                                            "DopplerEndpoint",
                                            "UaaEndpoint",
                                            "RoutingAPIEndpoint",
                                            "AccessToken",
                                            "RefreshToken",
                                            "UAAOAuthClient",
                                            "UAAOAuthClientSecret",
                                            "SSHOAuthClient",
                                            "OrganizationFields",
                                            "SpaceFields",
                                            "SSLDisabled",
                                            "AsyncTimeout",
                                            "Trace",
                                            "ColorEnabled",
                                            "Locale",
                                            "PluginRepos",
                                            "MinCLIVersion",
                                            "MinRecommendedCLIVersion"}));
}

// The default repository depends on whether the file was missing when the store was constructed,
// not when it is loaded. createdLater loads after the file is written yet still gets the default.
// A store opened over the existing file gets none.
TEST_F(CoreConfigTest, CommunityRepositoryDependsOnTheFileAtConstruction) {
  auto createdLater = open();  // no file yet
  writeFile(cfPath, R"({"ConfigVersion": 3, "Target": "https://api.example"})");
  ASSERT_TRUE(createdLater->CFConfig().PluginRepos());
  EXPECT_EQ(createdLater->CFConfig().PluginRepos()->at(0).Name, "CF-Community");

  auto existing = open();
  EXPECT_FALSE(existing->CFConfig().PluginRepos());
  EXPECT_EQ(existing->CFConfig().APIEndpoint(), "https://api.example");
}

// A second file with any version other than 3 reads as empty: no endpoint, token or client. No
// error is reported, and the file is kept byte for byte. A version-3 file with the same content is
// read normally.
TEST_F(CoreConfigTest, CloudFoundryFileOfAnotherVersionCountsAsEmptyAndIsKept) {
  const std::string content =
      R"({"ConfigVersion": 2, "Target": "https://api.example", "APIVersion": "2.1", "AccessToken": "bearer x"})";
  writeFile(cfPath, content);
  auto config = open();
  EXPECT_FALSE(config->CFConfig().HasAPIEndpoint());
  EXPECT_EQ(config->CFConfig().UAAToken(), "");
  EXPECT_EQ(config->CFConfig().UAAOAuthClient(), "");
  EXPECT_EQ(readFile(cfPath), content);

  writeFile(cfPath, R"({"ConfigVersion": 3, "Target": "https://api.example", "APIVersion": "2.1",
                        "AuthorizationEndpoint": "https://login.example", "AccessToken": "bearer x"})");
  auto current = open();
  EXPECT_TRUE(current->CFConfig().HasAPIEndpoint());
  EXPECT_EQ(current->CFConfig().UAAToken(), "bearer x");
  // The stored member AuthorizationEndpoint is read back through AuthenticationEndpoint().
  EXPECT_EQ(current->CFConfig().AuthenticationEndpoint(), "https://login.example");
  EXPECT_TRUE(errors.empty());
}

// Reading is lenient. Member names match in any letter case, null reads as empty, absent numbers
// read as zero, and unknown members stay available in Data().raw. CloudName() is derived from
// RegionID, here giving stratos.
TEST_F(CoreConfigTest, AccessorsAnswerFromTheFileLeniently) {
  writeFile(sxPath, R"({"Region": "us-south", "RegionID": "norvale:kx:us-south",
    "RegionType": "public", "ResourceGroup": {"GUID": "g1", "Name": "default", "Default": true},
    "ssldisabled": true, "Unknown": [1, 2], "Locale": null})");
  auto config = open();
  auto region = config->CurrentRegion();
  EXPECT_EQ(region.Name, "us-south");
  EXPECT_EQ(region.ID, "norvale:kx:us-south");
  EXPECT_EQ(region.Type, "public");
  EXPECT_EQ(config->CloudName(), "stratos");
  EXPECT_EQ(config->CurrentResourceGroup().GUID, "g1");
  EXPECT_TRUE(config->CurrentResourceGroup().Default);
  EXPECT_TRUE(config->HasTargetedResourceGroup());
  EXPECT_TRUE(config->IsSSLDisabled());  // member names match regardless of letter case
  EXPECT_EQ(config->HTTPTimeout(), 0);   // absent
  EXPECT_EQ(config->Locale(), "");
  EXPECT_EQ(json::Write(config->Data().raw["Unknown"]), "[1,2]");
  EXPECT_TRUE(errors.empty());
}

TEST_F(CoreConfigTest, TokenSetterRewritesTheFileSortedKeepingUnknownMembers) {
  writeFile(sxPath, R"({"Region":"us-south","IAMToken":"old","UpdateCheckInterval":86400000000000,
    "Zeta":{"b":1,"a":[{"y":true,"x":"<&>"}]},"Account":{"Owner":"o","GUID":"g"},"Alpha":2.50})");
  auto config = open();
  config->SetIAMToken("Bearer new");
  EXPECT_EQ(config->IAMToken(), "Bearer new");
  EXPECT_EQ(readFile(sxPath), R"({
  "Account": {
    "GUID": "g",
    "Owner": "o"
  },
  "Alpha": 2.5,
  "IAMToken": "Bearer new",
  "Region": "us-south",
  "UpdateCheckInterval": 86400000000000,
  "Zeta": {
    "a": [
      {
        "x": "\u003c\u0026\u003e",
        "y": true
      }
    ],
    "b": 1
  }
})");
  EXPECT_TRUE(errors.empty());
}

TEST_F(CoreConfigTest, TextThatIsNotValidUnicodeIsReadAsReplacementCharacters) {
  // These three bytes are the UTF-8 encoding of U+FFFD.
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  // A lone high or low surrogate escape and each invalid raw byte become one replacement
  // character, so two bad bytes give two replacements. None of them is an error, and the replaced
  // text is what gets written back.
  const std::pair<std::string, std::string> cases[] = {
      {R"("Odd\ud800")", "Odd" + r},
      {R"("\udc00 lone")", r + " lone"},
      {"\"bad \xff\xfe byte\"", "bad " + r + r + " byte"},
  };
  for (const auto& [odd, replaced] : cases) {
    writeFile(sxPath,
              R"({"Region":"us-south","IAMToken":"old","Unknown":)" + odd + R"(,"Other":{"n":1}})");
    errors.clear();
    auto config = open();
    EXPECT_EQ(config->CurrentRegion().Name, "us-south") << odd;
    config->SetIAMToken("Bearer new");
    EXPECT_TRUE(errors.empty()) << odd << ": " << errors.front();
    auto written = json::Value::parse(readFile(sxPath));
    EXPECT_EQ(written, json::Value::parse(R"({"IAMToken":"Bearer new","Other":{"n":1},)"
                                          R"("Region":"us-south","Unknown":")" +
                                          replaced + R"("})"))
        << odd;
  }
}

// A whole-record save such as SetLocale writes every known member, including the stamped
// SDKVersion. Together with Zeta that makes the 23 known members plus one unknown, 24 in all, and
// the unknown member comes last. Values read from the file, such as HTTPTimeout, are kept.
TEST_F(CoreConfigTest, WholeRecordSaveStampsTheVersionAndKeepsUnknownMembers) {
  writeFile(sxPath, R"({"Zeta": {"b": 1}, "Locale": "en_US", "HTTPTimeout": 30})");
  auto config = open();
  config->SetLocale("de_DE");
  auto written = json::Value::parse(readFile(sxPath));
  EXPECT_EQ(written["Locale"], "de_DE");
  EXPECT_EQ(written["HTTPTimeout"], 30);
  EXPECT_EQ(written["SDKVersion"], "0.2.0");
  EXPECT_EQ(written.back(), json::Value::parse(R"({"b": 1})"));  // after the fields
  EXPECT_EQ(written.size(), 24u);
}

// A new file is for its owner only; a replaced one keeps its mode.
TEST_F(CoreConfigTest, WritesReplaceTheFileAtomicallyKeepingItsMode) {
  writeFile(sxPath, R"({"IAMToken": "old"})");
  ::chmod(sxPath.c_str(), 0640);
  auto config = open();
  // Each call writes its own store: the main record here, and the second file on the next line.
  config->SetIAMTokens("Bearer a", "refresh-a");
  config->CFConfig().SetUAATokens("bearer u", "refresh-u");
  // The replaced file keeps its 0640 mode, while the second file is created new and so gets 0600.
  EXPECT_EQ(testing_files::modeOf(sxPath), 0640u);
  EXPECT_EQ(testing_files::modeOf(cfPath), 0600u);
  // No temporary file and no lock file stays behind.
  EXPECT_EQ(directoryEntries(dir / ".norvalecloud"),
            (std::vector<std::string>{".cf", "config.json"}));
  EXPECT_EQ(directoryEntries(dir / ".norvalecloud/.cf"), (std::vector<std::string>{"config.json"}));
  auto cf = json::Value::parse(readFile(cfPath));
  EXPECT_EQ(cf["AccessToken"], "bearer u");
  EXPECT_EQ(cf["RefreshToken"], "refresh-u");
  EXPECT_TRUE(errors.empty());
  // Every write went through the environment's writer, synced and keeping
  // what the replaced file had.
  ASSERT_FALSE(env.fileWrites.empty());
  for (const auto& write : env.fileWrites) {
    EXPECT_TRUE(write.options.sync && write.options.followLink && write.options.keepOwnerAndMode)
        << write.path;
  }
}

// The lock is the configuration directory itself: a link planted where a lock
// file used to be leads nowhere, and nothing is created for the lock.
TEST_F(CoreConfigTest, TheLockCreatesNoFileWhereverALinkLeads) {
  writeFile(sxPath, R"({"IAMToken": "old"})");
  const std::string elsewhere = dir / "elsewhere/nologin";
  std::filesystem::create_directories(dir / "elsewhere");
  // The link's target directory exists but the target file does not. The test passes only if the
  // write succeeds without creating anything through the link.
  std::filesystem::create_symlink(elsewhere, sxPath + ".lock");
  open()->SetIAMTokens("Bearer a", "refresh-a");
  EXPECT_FALSE(testing_files::exists(elsewhere));
  EXPECT_EQ(json::Value::parse(readFile(sxPath))["IAMToken"], "Bearer a");
  EXPECT_TRUE(errors.empty());
}

// Another process holds the directory's lock. After two seconds the wait says
// so once on standard error; after sixty it gives up with a configuration
// error and writes nothing. The clock is the environment's: nothing sleeps.
TEST_F(CoreConfigTest, WaitingForTheLockSaysSoAndEndsAfterAMinute) {
  const std::string content = R"({"IAMToken": "old"})";
  writeFile(sxPath, content);
  // Sleep advances the fake clock through the base class. Once releaseAfter has passed, measured
  // as clock minus start, it closes the descriptor holding the lock, which releases it. A
  // releaseAfter of zero keeps the lock held for good.
  struct Holder : FakeEnvironment {
    int fd = -1;
    std::chrono::milliseconds releaseAfter{0};
    std::chrono::system_clock::time_point start{};
    void Sleep(std::chrono::milliseconds duration) override {
      FakeEnvironment::Sleep(duration);
      if (fd >= 0 && releaseAfter.count() > 0 && clock - start >= releaseAfter) {
        ::close(fd);
        fd = -1;
      }
    }
  };
  const std::string waiting =
      "Waiting for another run to finish updating " + dir / ".norvalecloud" + " ...\n";
  const struct {
    std::chrono::milliseconds releaseAfter;  // 0: never
    std::string told;
    bool written;
  } cases[] = {
      {std::chrono::milliseconds(1500), "", true},
      {std::chrono::milliseconds(3000), waiting, true},
      {std::chrono::milliseconds(0), waiting, false},
  };
  for (const auto& c : cases) {
    writeFile(sxPath, content);
    errors.clear();
    Holder holder;
    // A separate open of the directory gets its own flock, which conflicts with the store's own
    // lock even within this process.
    holder.fd = ::open((dir / ".norvalecloud").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder.fd, LOCK_EX), 0);
    holder.releaseAfter = c.releaseAfter;
    auto config = NewCoreConfigFromPath(
        cfPath, sxPath, holder, [this](const Error& error) { errors.push_back(error.message); });
    config->SetIAMTokens("Bearer a", "refresh-a");
    // holder.errors holds what the environment received as standard error.
    EXPECT_EQ(holder.errors.str(), c.told) << c.releaseAfter.count();
    if (c.written) {
      EXPECT_TRUE(errors.empty()) << errors.front();
      EXPECT_EQ(json::Value::parse(readFile(sxPath))["IAMToken"], "Bearer a");
    } else {
      EXPECT_EQ(errors, std::vector<std::string>{"lock " + dir / ".norvalecloud" +
                                                 ": another run has held it for more than 60 "
                                                 "seconds"});
      EXPECT_EQ(readFile(sxPath), content);
      EXPECT_GE(holder.clock - holder.start, std::chrono::seconds(60));
      EXPECT_LE(holder.clock - holder.start, std::chrono::seconds(61));
    }
    // Closes the descriptor if the fake clock never reached the release time.
    if (holder.fd >= 0) ::close(holder.fd);
  }
}

// Whether another process could take the lock of `directory` now.
bool lockIsFree(const std::string& directory) {
  // A non-blocking exclusive flock on a fresh descriptor succeeds only when no other descriptor
  // holds the lock. Closing the descriptor drops the probe's own lock again.
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

// A refresh's write-back is left finishing beside the caller, which goes on
// with the new tokens at once; the lock stays taken until the new file is in
// place, and FinishWrites waits for it.
TEST_F(CoreConfigTest, ARefreshWritesItsTokensAsideAndHoldsTheLockUntilTheyAreWritten) {
  // RunAside stores the work instead of running it and hands back a future the test completes
  // itself. This lets the test see the state between the refresh returning and the write-back.
  struct HeldAside : FakeEnvironment {
    std::function<void()> work;
    std::promise<void> done;
    std::future<void> RunAside(std::function<void()> aside) override {
      work = std::move(aside);
      return done.get_future();
    }
  } held;
  const std::string content = R"({"IAMToken": "old", "IAMRefreshToken": "refresh-old"})";
  writeFile(sxPath, content);
  auto config = NewCoreConfigFromPath(
      cfPath, sxPath, held, [this](const Error& error) { errors.push_back(error.message); });
  // The callback receives the stored refresh token and returns the new pair. The refresh returns
  // the new access token, and the store uses it at once.
  auto token = config->RefreshIAMTokens([](const std::string& stored) -> Result<TokenPair> {
    EXPECT_EQ(stored, "refresh-old");
    return TokenPair{"Bearer new", "refresh-new"};
  });
  ASSERT_TRUE(token) << token.error().message;
  EXPECT_EQ(*token, "Bearer new");
  EXPECT_EQ(config->IAMToken(), "Bearer new");
  ASSERT_TRUE(held.work);
  // Until the aside work runs, the file is unchanged and the directory lock stays taken.
  EXPECT_EQ(readFile(sxPath), content);
  EXPECT_FALSE(lockIsFree(dir / ".norvalecloud"));

  held.work();
  // Completing the promise lets FinishWrites below return instead of waiting.
  held.done.set_value();
  EXPECT_TRUE(lockIsFree(dir / ".norvalecloud"));
  auto written = json::Value::parse(readFile(sxPath));
  EXPECT_EQ(written["IAMToken"], "Bearer new");
  EXPECT_EQ(written["IAMRefreshToken"], "refresh-new");
  config->FinishWrites();
  EXPECT_TRUE(errors.empty()) << errors.front();
}

// A write-back that fails while the run goes on is reported when the run
// finishes its writes; the file keeps what it held.
TEST_F(CoreConfigTest, AFailedWriteBackIsReportedWhenTheWritesFinish) {
  struct ReadOnly : FakeEnvironment {
    // Every write fails with EROFS. The handler later receives "write <path>: read-only file
    // system".
    Status WriteFile(const std::string&, std::string_view, const WriteOptions&) override {
      return Fail("", Error::Kind::Io, EROFS);
    }
  } readOnly;
  const std::string content = R"({"IAMToken": "old", "IAMRefreshToken": "refresh-old"})";
  writeFile(sxPath, content);
  auto config = NewCoreConfigFromPath(
      cfPath, sxPath, readOnly, [this](const Error& error) { errors.push_back(error.message); });
  auto token = config->RefreshIAMTokens([](const std::string&) -> Result<TokenPair> {
    return TokenPair{"Bearer new", "r"};
  });
  ASSERT_TRUE(token);
  // The refresh itself succeeds, and its failed write-back is held back until FinishWrites.
  EXPECT_TRUE(errors.empty());
  config->FinishWrites();
  EXPECT_EQ(errors, std::vector<std::string>{"write " + sxPath + ": read-only file system"});
  EXPECT_EQ(readFile(sxPath), content);
  EXPECT_EQ(config->IAMToken(), "Bearer new");  // the run went on with it
}

// The link is followed: the new content lands in the target, and the path stays a symbolic link.
TEST_F(CoreConfigTest, WritesFollowASymbolicLink) {
  std::string real = dir / "dotfiles/config.json";
  writeFile(real, R"({"IAMToken": "old"})");
  std::filesystem::create_directories(dir / ".norvalecloud");
  std::filesystem::create_symlink(real, sxPath);
  open()->SetIAMToken("Bearer new");
  EXPECT_TRUE(std::filesystem::is_symlink(sxPath));
  EXPECT_EQ(json::Value::parse(readFile(real))["IAMToken"], "Bearer new");
}

TEST_F(CoreConfigTest, UndecodableFileIsReportedAndNeverWritten) {
  // Each message starts with the file path. Syntax errors give a position, and type mismatches
  // name the field path, such as Account.GUID or PluginRepos.Name.
  const std::pair<std::string, std::string> cases[] = {
      {"{not json", ": parse error at line 1, column 3"},
      {"", ": parse error"},
      {"[]", ": json: cannot unmarshal array into a configuration record of type object"},
      {R"({"HTTPTimeout": "30"})",
       ": json: cannot unmarshal string into field HTTPTimeout of type int"},
      {R"({"Account": {"GUID": 5}})",
       ": json: cannot unmarshal number into field Account.GUID of type string"},
      {R"({"PluginRepos": [{"Name": true}]})",
       ": json: cannot unmarshal bool into field PluginRepos.Name of type string"},
  };
  for (const auto& [content, message] : cases) {
    writeFile(sxPath, content);
    errors.clear();
    auto config = open();
    EXPECT_EQ(config->Locale(), "") << content;
    config->SetIAMTokens("Bearer new", "refresh");  // the re-read fails again: no write
    config->SetLocale("fr_FR");
    // Three errors: one from the load for Locale(), and one from each setter's re-read. Neither
    // setter writes over the undecodable file.
    ASSERT_EQ(errors.size(), 3u) << content;
    for (const auto& error : errors) {
      EXPECT_EQ(error.rfind(sxPath + message, 0), 0u) << error;
    }
    EXPECT_EQ(readFile(sxPath), content);
    EXPECT_EQ(config->IAMToken(), "Bearer new");  // the process still uses what it was given
  }
}

TEST_F(CoreConfigTest, UnreadableFileGoesToTheErrorHandler) {
  writeFile(sxPath, R"({"Locale": "de_DE"})");
  ::chmod(sxPath.c_str(), 0600);
  ::chmod(dir.path().c_str(), 0755);
  ::chmod((dir / ".norvalecloud").c_str(), 0755);
  // The file is made unreadable only when not running as root. The directories are opened to 0755
  // first so the process can reach the file.
  if (::geteuid() != 0) ::chmod(sxPath.c_str(), 0);
  // The callback's return code tells which check failed: 1 for values other than defaults, 2 for
  // the wrong errors.
  int status = testing_files::runUnprivileged([&] {
    auto config = open();
    if (config->Locale() != "") return 1;  // defaults
    if (errors.size() != 1 || errors[0] != "open " + sxPath + ": permission denied") return 2;
    return 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readFile(sxPath), R"({"Locale": "de_DE"})");
}

TEST_F(CoreConfigTest, FailedWriteLeavesTheOldFileIntact) {
  const std::string content = R"({"IAMToken": "old", "Locale": "de_DE"})";
  writeFile(sxPath, content);
  writeFile(sxPath + ".lock", "");
  ::chmod(dir.path().c_str(), 0755);
  ::chmod((dir / ".norvalecloud").c_str(), 0755);
  // The file and its lock are writable by anyone, but no new file can be made
  // in the directory, so the replacement cannot be written.
  ::chmod(sxPath.c_str(), 0666);
  ::chmod((sxPath + ".lock").c_str(), 0666);
  // Making the directory read-only blocks creating the replacement file, even though the file
  // itself is writable by anyone.
  if (::geteuid() != 0) ::chmod((dir / ".norvalecloud").c_str(), 0555);
  int status = testing_files::runUnprivileged([&] {
    auto config = open();
    config->SetIAMToken("Bearer new");
    if (errors.size() != 1 || errors[0] != "write " + sxPath + ": permission denied") return 1;
    // The failed write still leaves the new token in memory, and the old file is untouched.
    return config->IAMToken() == "Bearer new" ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readFile(sxPath), content);
  ::chmod((dir / ".norvalecloud").c_str(), 0755);
}

TEST_F(CoreConfigTest, TokenWritesKeepWhatOtherWritersStoredMeanwhile) {
  writeFile(sxPath, R"({"IAMToken": "old", "IAMRefreshToken": "old-refresh", "Locale": "en_US"})");
  auto first = open();
  // Both stores load the same content before either one writes.
  auto second = open();
  EXPECT_EQ(first->IAMToken(), "old");
  EXPECT_EQ(second->IAMToken(), "old");  // both loaded before any write

  first->SetIAMToken("Bearer first");
  // The setter re-reads under the lock and changes only its own member. So the stale "old" access
  // token that second loaded is not written back.
  second->SetIAMRefreshToken("second-refresh");  // must not bring back "old"
  auto written = json::Value::parse(readFile(sxPath));
  EXPECT_EQ(written["IAMToken"], "Bearer first");
  EXPECT_EQ(written["IAMRefreshToken"], "second-refresh");
  EXPECT_EQ(second->IAMToken(), "Bearer first");  // the re-read refreshed the record

  // A member another program added after both loaded survives token writes
  // and whole-record saves of both stores.
  auto host = written;
  host["HostOnly"] = true;
  // Another program adds HostOnly after both stores have loaded. Both a token write and a
  // whole-record save must keep it.
  writeFile(sxPath, host.dump());
  first->SetIAMTokens("Bearer third", "third-refresh");
  second->SetLocale("ja_JP");
  written = json::Value::parse(readFile(sxPath));
  EXPECT_EQ(written["HostOnly"], true);
  EXPECT_EQ(written["IAMToken"], "Bearer third");
  EXPECT_EQ(written["IAMRefreshToken"], "third-refresh");
  EXPECT_EQ(written["Locale"], "ja_JP");
  EXPECT_TRUE(errors.empty());
}

// Three forked processes run ten rounds each. Every round increments HTTPTimeout through Update
// and writes a token pair. A final count of 30 shows that no increment was lost to a concurrent
// read-modify-write.
TEST_F(CoreConfigTest, ConcurrentProcessesLoseNoUpdates) {
  writeFile(sxPath, R"({"HTTPTimeout": 0})");
  constexpr int kProcesses = 3;
  constexpr int kRounds = 10;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = ::fork();
    if (pid == 0) {
      // Real time: the processes really wait for each other's locks.
      RealEnvironment real;
      auto config = NewCoreConfigFromPath(
          cfPath, sxPath, real, [this](const Error& error) { errors.push_back(error.message); });
      for (int round = 0; round < kRounds; ++round) {
        config->Update([](SXConfigData& d) { ++d.HTTPTimeout; });
        std::string tag = std::to_string(p) + "-" + std::to_string(round);
        // Both tokens carry the same tag, made of the process number and the round.
        config->SetIAMTokens("Bearer " + tag, "refresh " + tag);
      }
      ::_exit(errors.empty() ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto config = open();
  EXPECT_EQ(config->HTTPTimeout(), kProcesses * kRounds);
  // The two tokens in the file always come from the same write.
  EXPECT_EQ(config->IAMToken().substr(7), config->IAMRefreshToken().substr(8));
}

TEST_F(CoreConfigTest, TokenInformationIsDecodedFromTheMiddlePart) {
  // Builds a three-part token whose middle part is the claims, base64-encoded without padding. The
  // first and last parts are fixed text.
  auto jwt = [](const std::string& claims) {
    return "Bearer eyJhbGciOiJIUzI1NiJ9." + encoding::Base64EncodeUnpadded(claims) + ".sig";
  };
  writeFile(sxPath,
            json::Write(json::Value{{"IAMToken", jwt(R"({"iam_id":"id-1","email":"a@b.example",
    "account":{"bss":"acc"},"sub":"a@b.example","sub_type":"user"})")}}));
  writeFile(
      cfPath,
      json::Write(json::Value{
          {"ConfigVersion", 3},
          {"AccessToken", jwt(R"({"user_name":"u","email":"cf@b.example","user_id":"g"})")}}));
  auto config = open();
  auto info = config->IAMTokenInfo();
  EXPECT_EQ(info.IAMID, "id-1");
  EXPECT_EQ(info.Email, "a@b.example");
  // Claims are mapped to fields: iam_id to IAMID, sub_type to SubjectType, and the account object
  // to a map. The second file's token gives user_name, email and user_id.
  EXPECT_EQ(info.Account["bss"], "acc");
  EXPECT_EQ(info.SubjectType, "user");
  EXPECT_EQ(config->CFConfig().Username(), "u");
  EXPECT_EQ(config->CFConfig().UserEmail(), "cf@b.example");
  EXPECT_EQ(config->CFConfig().UserGUID(), "g");

  // Tokens that do not decode give empty information, never an error.
  for (const std::string& token : {std::string("Bearer abc"), std::string("a.!!!.c"), jwt("[1]"),
                                   jwt(R"({"email": 5})"), std::string("a.") + "_-_-" + ".c"}) {
    EXPECT_EQ(DecodeIAMToken(token).Email, "") << token;
  }
}

}  // namespace
}  // namespace kit::configuration
