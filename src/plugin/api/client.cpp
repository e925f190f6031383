#include "plugin/api/client.hpp"

namespace qst::api {

kit::rest::TransportOptions httpOptions(const kit::PluginContext& context, bool followRedirects) {
  kit::rest::TransportOptions options;
  options.timeout = std::chrono::seconds(context.HTTPTimeout());
  options.verifyTls = !context.IsSSLDisabled();
  options.followRedirects = followRedirects;
  return options;
}

std::shared_ptr<kit::rest::Transport> newHTTPClient(kit::PluginContext& context,
                                                    bool followRedirects) {
  return context.Env().transports(httpOptions(context, followRedirects));
}

}  // namespace qst::api
