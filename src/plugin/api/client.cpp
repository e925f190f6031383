/*
 * Builds the transport options and HTTP transports shared by the service clients, and turns a
 * success answer with a blank body into a decode error.
 */
#include "plugin/api/client.hpp"

#include <chrono>

#include "kit/trace/trace_transport.hpp"

namespace qst::api {

// Tracing is always asked for here. TLS verification is off only when the context says SSL is
// disabled.
kit::rest::TransportOptions httpOptions(const kit::PluginContext& context, bool followRedirects) {
  kit::rest::TransportOptions options;
  options.timeout = kit::rest::TimeoutFromSeconds(context.HTTPTimeout());
  options.verifyTls = !context.IsSSLDisabled();
  options.followRedirects = followRedirects;
  options.trace = true;
  return options;
}

std::shared_ptr<kit::rest::Transport> newHTTPClient(kit::PluginContext& context,
                                                    bool followRedirects) {
  kit::Environment& env = context.Env();
  auto options = httpOptions(context, followRedirects);
  // The environment's own factory is used when it has one. Otherwise a default factory is built
  // for this one call.
  if (env.transports) return env.transports(options);
  return kit::trace::DefaultTransports(env)(options);
}

namespace detail {

kit::Result<kit::rest::Response> ensureBody(kit::Result<kit::rest::Response> response) {
  if (!response) return response;
  // A body made only of spaces, tabs, CR and LF counts as empty. A failed result is passed on
  // unchanged, and the status code stays with the decode error.
  if (response->body.find_first_not_of(" \t\r\n") == std::string::npos) {
    return kit::Fail(std::string(kit::rest::kEmptyResponseBody), kit::Error::Kind::Decode,
                     response->statusCode);
  }
  return response;
}

}  // namespace detail

}  // namespace qst::api
