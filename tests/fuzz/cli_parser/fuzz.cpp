// Command lines: the input split at NUL bytes into arguments, parsed against
// flags of every kind (one of them with an environment default).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/cli/flag.hpp"
#include "kit/cli/invocation.hpp"
#include "kit/cli/quote.hpp"
#include "kit/core/fake_environment.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back().push_back(static_cast<char>(data[i]));
    }
  }
  static const std::vector<kit::cli::Flag> flags = [] {
    std::vector<kit::cli::Flag> f;
    f.push_back(kit::cli::BoolFlag("force, f", "force"));
    f.push_back(kit::cli::StringFlag("name, n", "name", "default"));
    f.push_back(kit::cli::IntFlag("count, c", "count", 3));
    auto fromEnv = kit::cli::StringFlag("region", "region");
    fromEnv.envVar = "QST_FUZZ_REGION";
    f.push_back(fromEnv);
    return f;
  }();
  kit::FakeEnvironment env;
  if (!args.empty() && !args.front().empty() && args.front()[0] == 'E') {
    env.variables["QST_FUZZ_REGION"] = args.front();
  }
  for (const auto& arg : args) (void)kit::cli::Quote(arg);
  auto invocation = kit::cli::Parse("cmd", flags, args, env);
  if (invocation) {
    (void)invocation->Bool("force");
    (void)invocation->String("name");
    (void)invocation->Int("count");
    (void)invocation->String("region");
    for (std::size_t i = 0; i <= invocation->NArg(); ++i) (void)invocation->Arg(i);
  }
  return 0;
}
