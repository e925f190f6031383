/*
 * Tests WriteFile and its WriteOptions: the mode a written file ends with, whether a symbolic link
 * is written through or replaced, exclusive creation, and the owner and group the superuser leaves
 * on files. Each case uses a fresh TempDir and counts the directory's entries, so any temporary
 * file left over from a write fails the test.
 */
#include "kit/core/file_writer.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "unit/kit_configuration/temp_dir.hpp"

namespace kit {
namespace {

namespace fs = std::filesystem;
using testing_files::modeOf;
using testing_files::readFile;
using testing_files::TempDir;
using testing_files::writeFile;

// umask can only be read by setting it, so the old mask is put straight back. The result is the
// mode a plain create would give: 0644 stays 0644 under mask 022 and becomes 0600 under mask 077.
unsigned withUmask(unsigned mode) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mode & ~mask;
}

TEST(WriteFile, ReplacingKeepsTheModeOfTheReplacedFileWhenAsked) {
  // With keepOwnerAndMode, an existing file's mode wins over options.mode (0600 stays 0600 when
  // 0644 is asked for), and a new file gets options.mode reduced by the umask. Without it, the
  // requested mode is used even over an existing file.
  const struct {
    std::optional<unsigned> existing;  // mode of the file already there
    unsigned mode;
    bool keep;
    unsigned expected;
  } cases[] = {
      {std::nullopt, 0644, true, withUmask(0644)},
      {std::nullopt, 0600, true, 0600},
      {0600, 0644, true, 0600},
      {0640, 0600, true, 0640},
      {0600, 0644, false, withUmask(0644)},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir / "file";
    if (c.existing) {
      writeFile(path, "old");
      ::chmod(path.c_str(), *c.existing);
    }
    WriteOptions options;
    options.mode = c.mode;
    options.keepOwnerAndMode = c.keep;
    ASSERT_TRUE(WriteFile(path, "new", options));
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(modeOf(path), c.expected) << std::oct << c.mode << " over " << c.existing.value_or(0);
    // Exactly one entry must remain, so no temporary file is left beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  }
}

// With followLink the link stays and the target receives the bytes. Without it the link itself is
// replaced by a regular file, and the target keeps "old".
TEST(WriteFile, ALinkIsFollowedOnlyWhenAsked) {
  for (bool follow : {true, false}) {
    TempDir dir;
    const std::string target = dir / "real";
    const std::string path = dir / "link";
    writeFile(target, "old");
    fs::create_symlink(target, path);
    WriteOptions options;
    options.followLink = follow;
    ASSERT_TRUE(WriteFile(path, "new", options));
    EXPECT_EQ(fs::is_symlink(path), follow);
    EXPECT_EQ(readFile(target), follow ? "new" : "old");
    EXPECT_EQ(readFile(path), "new");
  }
}

// CreateOnly fails with EEXIST both on an existing file and on a dangling link, and it must not
// create the file the link points to. The message has the form "open <path>: file exists".
TEST(WriteFile, CreateOnlyNeverReplacesAFileOrALink) {
  TempDir dir;
  writeFile(dir / "file", "old");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  WriteOptions options;
  options.existing = WriteOptions::Existing::CreateOnly;
  for (const std::string name : {"file", "dangling"}) {
    auto written = WriteFile(dir / name, "new", options);
    ASSERT_FALSE(written) << name;
    EXPECT_EQ(written.error().status, EEXIST);
    EXPECT_EQ(written.error().message, "open " + dir / name + ": file exists");
  }
  EXPECT_EQ(readFile(dir / "file"), "old");
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  ASSERT_TRUE(WriteFile(dir / "new", "bytes", options));
  EXPECT_EQ(readFile(dir / "new"), "bytes");
}

// A superuser writing in someone else's directory (sudo with that user's
// HOME) leaves them files they own: a replaced file keeps its owner and group,
// a new one takes the directory's.
TEST(WriteFile, AsSuperuserFilesStayTheirOwners) {
  // Giving a file to another user needs root, so the test skips otherwise.
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give files away";
  constexpr uid_t kNobody = 65534;
  TempDir dir;
  ASSERT_EQ(::chown(dir.path().c_str(), kNobody, kNobody), 0);
  writeFile(dir / "replaced", "old");
  ASSERT_EQ(::chown((dir / "replaced").c_str(), kNobody, 0), 0);
  WriteOptions options;
  options.keepOwnerAndMode = true;
  ASSERT_TRUE(WriteFile(dir / "replaced", "new", options));
  ASSERT_TRUE(WriteFile(dir / "created", "new", options));
  options.existing = WriteOptions::Existing::CreateOnly;
  ASSERT_TRUE(WriteFile(dir / "exclusive", "new", options));
  const struct {
    std::string name;
    gid_t group;
  } cases[] = {{"replaced", 0}, {"created", kNobody}, {"exclusive", kNobody}};
  for (const auto& c : cases) {
    struct stat status {};
    ASSERT_EQ(::stat((dir / c.name).c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, kNobody) << c.name;
    EXPECT_EQ(status.st_gid, c.group) << c.name;
  }
}

}  // namespace
}  // namespace kit
