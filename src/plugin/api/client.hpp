// The base of the plug-in's service clients: a REST client over the
// platform's HTTP client, the plug-in context and the service's base URL.
#pragma once

#include <memory>
#include <string>

#include "kit/context/plugin_context.hpp"
#include "kit/rest/client.hpp"
#include "kit/rest/transport.hpp"
#include "plugin/models/codec.hpp"

namespace qst::api {

// The transport options of every service call: the context's time-out (0: no
// limit) and certificate switch, traced, redirects followed unless
// `followRedirects` is false.
kit::rest::TransportOptions httpOptions(const kit::PluginContext& context,
                                        bool followRedirects = true);

// A transport made by the environment's factory for those options. Connections
// to one host and the trust store are shared by all transports of the process.
std::shared_ptr<kit::rest::Transport> newHTTPClient(kit::PluginContext& context,
                                                    bool followRedirects = true);

class Client {
 public:
  Client(kit::rest::Client rest, kit::PluginContext& context, std::string endpoint)
      : client_(std::move(rest)), context_(&context), endpoint_(std::move(endpoint)) {}

  const kit::rest::Client& rest() const { return client_; }
  kit::PluginContext& context() const { return *context_; }
  const std::string& endpoint() const { return endpoint_; }

 private:
  kit::rest::Client client_;
  kit::PluginContext* context_;
  std::string endpoint_;
};

namespace detail {

// A success answer that carries a JSON value ("empty response body" otherwise).
kit::Result<kit::rest::Response> ensureBody(kit::Result<kit::rest::Response> response);

// Sends the request (a failure status is an ErrorResponse) and decodes the
// whole success body into T.
template <class T>
kit::Result<T> fetch(const kit::rest::Client& client, const kit::rest::Request& request) {
  KIT_TRY_ASSIGN(auto response, ensureBody(client.Do(request)));
  auto record = models::DecodeJSON<T>(response.body);
  if (!record) {
    return kit::Fail(
        kit::Error(record.error().message, kit::Error::Kind::Decode, response.statusCode));
  }
  return record;
}

}  // namespace detail

}  // namespace qst::api
