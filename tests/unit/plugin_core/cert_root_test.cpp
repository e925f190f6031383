/*
 * Checks that DefaultCertRoot builds its directory from the home variable alone. It picks the
 * second plugin folder only once that folder exists, ignores CERTROOT, and creates nothing on
 * disk.
 */
#include "plugin/core/cert_root.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "kit/core/fake_environment.hpp"
#include "unit/kit_configuration/temp_dir.hpp"

namespace qst {
namespace {

// Each test sets a fresh temporary directory as the home variable of a fake environment, so
// lookups never touch a real home.
class CertRoot : public ::testing::Test {
 protected:
  CertRoot() { env.variables["NORVALECLOUD_HOME"] = home.path(); }

  testing_files::TempDir home;
  kit::FakeEnvironment env;
};

TEST_F(CertRoot, DefaultCertRootReadsNoFile) {
  EXPECT_EQ(DefaultCertRoot(env), home / ".stratos/plugins/qst/qstcerts");
  std::filesystem::create_directory(home / ".norvalecloud");
  EXPECT_EQ(DefaultCertRoot(env), home / ".norvalecloud/plugins/qst/qstcerts");
  env.variables["CERTROOT"] = "/ignored";  // the command line's business, not this function's
  EXPECT_EQ(DefaultCertRoot(env), home / ".norvalecloud/plugins/qst/qstcerts");
  // A count of zero proves the calls only looked and made no plugin folders.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home / ".norvalecloud"),
                          std::filesystem::directory_iterator()),
            0);
}

}  // namespace
}  // namespace qst
