#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/core/fake_environment.hpp"
#include "kit/trace/printer.hpp"

namespace kit::trace {
namespace {

namespace fs = std::filesystem;

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kit-trace-XXXXXX";
    dir = mkdtemp(pattern);
  }
  void TearDown() override {
    SetLogger(nullptr);
    fs::remove_all(dir);
  }
  static std::string read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  FakeEnvironment env;
  fs::path dir;
};

TEST_F(PrinterTest, SettingChoosesThePrinterAndInstallsIt) {
  for (const char* off : {"", "false", "FaLsE"}) {
    auto logger = NewLogger(env, off);
    EXPECT_TRUE(logger->Discards()) << off;
    EXPECT_EQ(Logger(), logger);
    Logger()->Print("dropped");
  }
  EXPECT_EQ(env.errors.str(), "");

  NewLogger(env, "TRUE");
  Logger()->Print("line");
  Logger()->Print("already ended\n");
  Logger()->Println("with end");
  EXPECT_EQ(env.errors.str(), "line\nalready ended\nwith end\n");
}

TEST_F(PrinterTest, FileSettingAppendsToThatPathInItsOwnCase) {
  fs::path path = dir / "Trace.LOG";
  std::ofstream(path) << "earlier\n";
  NewLogger(env, path.string());
  Logger()->Print("first");
  Logger()->Println("second");
  EXPECT_EQ(read(path), "earlier\nfirst\nsecond\n");
  EXPECT_FALSE(fs::exists(dir / "trace.log"));
  EXPECT_EQ(env.errors.str(), "");
}

TEST_F(PrinterTest, ANewTraceFileIsReadableByItsOwnerOnly) {
  const mode_t previous = ::umask(0);  // the mode must not rely on the user's mask
  fs::path path = dir / "trace.log";
  NewLogger(env, path.string());
  ::umask(previous);
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(PrinterTest, UnopenableFileFallsBackToStandardErrorWithTheReason) {
  std::string path = (dir / "missing" / "100%s.log").string();
  auto logger = NewLogger(env, path);
  logger->Print("traced");
  EXPECT_EQ(env.errors.str(), "An error occurred when creating log file '" + path + "':\nopen " +
                                  path + ": no such file or directory\n\ntraced\n");
}

}  // namespace
}  // namespace kit::trace
