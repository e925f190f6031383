// A plug-in context over host files in a scratch home, with HTTP transports
// answered by a fake.
#pragma once

#include <memory>
#include <string>

#include "kit/context/plugin_context.hpp"
#include "kit/core/fake_environment.hpp"
#include "kit/rest/fake_transport.hpp"
#include "unit/kit_configuration/temp_dir.hpp"

namespace qst::api::testing {

class ContextFixture {
 public:
  // `hostFile` and `cfFile` are the two host configuration files.
  ContextFixture(const std::string& hostFile, const std::string& cfFile) {
    env.variables["NORVALECLOUD_HOME"] = home.path();
    env.transports = fake.Factory();
    testing_files::writeFile(sxPath(), hostFile);
    testing_files::writeFile(cfPath(), cfFile);
    context = kit::InitPluginContext(env, "quillstone");
  }
  std::string sxPath() const { return home / ".stratos/config.json"; }
  std::string cfPath() const { return home / ".stratos/.cf/config.json"; }

  testing_files::TempDir home;
  kit::FakeEnvironment env;
  kit::rest::FakeTransport fake;
  std::shared_ptr<kit::PluginContext> context;
};

// No identity endpoint and no Cloud Foundry target: refreshes fail without a request.
inline constexpr const char* kNoRefreshHost =
    R"({"IAMToken": "Bearer iam", "HTTPTimeout": 30, "SSLDisabled": true,
        "ResourceGroup": {"GUID": "rg-1", "Name": "default"}})";
inline constexpr const char* kNoRefreshCF = R"({"ConfigVersion": 3, "AccessToken": "bearer uaa"})";

}  // namespace qst::api::testing
