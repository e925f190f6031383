// The platform HTTP client over libcurl. This is the only part of the program
// that knows libcurl; the library itself is loaded on the first transport
// creation, so a process that never sends a request never loads it.
#pragma once

#include <functional>
#include <memory>

#include "kit/core/environment.hpp"
#include "kit/rest/transport.hpp"

namespace kit::rest {

// Wraps the single-exchange transport before the time-limit and redirect layer
// is put around it, so that a wrapper (the trace) sees every redirect hop.
using ExchangeWrapper = std::function<std::unique_ptr<Transport>(std::unique_ptr<Transport>)>;

// A transport with the options' time limit, redirect policy (see
// policy_transport.hpp) and TLS settings; proxies come from the standard
// environment variables. All transports of the process share one connection
// cache, so consecutive requests to a host reuse one connection, and the trust
// store is loaded once. Response bodies are limited to options.maxBodyBytes.
std::unique_ptr<Transport> NewCurlTransport(const TransportOptions& options,
                                            const ExchangeWrapper& wrapExchange = nullptr);

// Closes every idle connection of the process's connection cache.
void CloseIdleConnections();

// `options` with the trust store named by SSL_CERT_FILE / SSL_CERT_DIR in `env`
// (non-empty values), unless the options already name one.
TransportOptions WithTrustStoreFromEnvironment(TransportOptions options, const Environment& env);

// A transport factory for Environment::transports: libcurl transports honouring
// SSL_CERT_FILE / SSL_CERT_DIR of `env` (which must outlive the factory).
// Tracing is added by kit::trace::DefaultTransports.
TransportFactory CurlTransports(const Environment& env);

}  // namespace kit::rest
