// The plug-in's program: the host tool starts it once per request.
#include <ios>

#include "kit/context/plugin_context.hpp"
#include "kit/core/environment.hpp"
#include "kit/core/process_guard.hpp"
#include "kit/plugin/plugin.hpp"
#include "kit/trace/trace_transport.hpp"
#include "plugin/commands/command_table.hpp"
#include "plugin/core/plugin.hpp"

int main(int argc, char** argv) {
  kit::GuardProcess();
  // The standard streams keep their own buffers, so an answer such as the
  // metadata document reaches the host in a single write.
  std::ios::sync_with_stdio(false);
  kit::RealEnvironment env;
  // libcurl transports (loaded on first use) with request tracing.
  env.transports = kit::trace::DefaultTransports(env);
  qst::QSTPlugin plugin(env, qst::CommandTable(), {.certRoot = kit::DefaultCertRoot(env)});
  return kit::Start(plugin, env, argc, argv);
}
