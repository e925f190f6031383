// The tracing transport: writes each request and its response, secrets
// masked, to the process-wide trace printer.
#pragma once

#include <memory>

#include "kit/core/environment.hpp"
#include "kit/rest/transport.hpp"

namespace kit::trace {

class KnownSecrets;

// Wraps `rt`. Each exchange prints, when the printer keeps output:
//   "\n" REQUEST: " [" start "]\n" Sanitize(request dump) "\n"
//   (a multipart request: dump without body, then "[MULTIPART/FORM-DATA CONTENT HIDDEN]")
// and, when `rt` answered (a transport error prints nothing more):
//   "\n" RESPONSE: " [" arrival "] " Elapsed: " <ms>ms\n" Sanitize(response dump) "\n"
// Headings are bold in the header colour; times come from env.Now(). The
// response and error of `rt` are returned unchanged. Passwords found in the
// bodies are remembered in `secrets` (a set of its own when null) and hidden
// from every dump from then on, the one they came in included.
std::unique_ptr<rest::Transport> NewTraceLoggingTransport(
    std::unique_ptr<rest::Transport> rt, const Environment& env,
    std::shared_ptr<KnownSecrets> secrets = nullptr);

// The process's transport factory for Environment::transports: libcurl
// transports honouring SSL_CERT_FILE / SSL_CERT_DIR of `env`, with every
// exchange (each redirect hop) traced unless the options switch tracing off.
// `env` must outlive the factory.
TransportFactory DefaultTransports(const Environment& env);

}  // namespace kit::trace
