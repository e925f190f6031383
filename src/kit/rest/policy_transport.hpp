// The client-level rules around single exchanges: the overall time limit and
// the redirect policy of the platform's HTTP client.
#pragma once

#include <memory>

#include "kit/rest/transport.hpp"

namespace kit::rest {

// A transport that sends each request through `exchange` and
// - gives the whole exchange, redirects included, `options.timeout` (the
//   deadline travels with every wire request; the exchange enforces it);
// - follows 301, 302, 303, 307 and 308 answers that carry a Location when
//   `options.followRedirects`: 307 and 308 repeat the method and body, the
//   others continue with GET (HEAD stays HEAD) and no body; Authorization and
//   cookies are dropped when the target is neither the first request's host
//   nor one of its sub-domains; a chain needing more than ten requests fails
//   with "stopped after 10 redirects";
// - hands any redirect answer back unchanged when redirects are not followed.
std::unique_ptr<Transport> NewPolicyTransport(std::unique_ptr<Transport> exchange,
                                              const TransportOptions& options);

}  // namespace kit::rest
