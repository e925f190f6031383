/*
 * Wraps a single-exchange transport with an overall deadline and a redirect loop. RoundTrip stamps
 * the request with the earlier of its own deadline and the one from options.timeout. It then sends
 * the request through the inner transport again and again, building each next request from the
 * previous one and the Location answer. The loop ends on an error, a non-redirect answer or the
 * request cap.
 */
#include "kit/rest/policy_transport.hpp"

#include "kit/rest/url.hpp"

namespace kit::rest {
namespace {

constexpr int kMaxRequests = 10;

std::string canonicalAddress(std::string_view rawUrl) {
  auto url = ParseURL(rawUrl);
  if (!url) return "";
  std::string host = url->Hostname();
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string port = url->Port();
  if (port.empty()) port = url->scheme == "https" ? "443" : "80";
  return host + ":" + port;
}

// Credentials travel on to the same host or one of its sub-domains only.
bool keepsCredentials(std::string_view initialUrl, std::string_view targetUrl) {
  std::string initial = canonicalAddress(initialUrl);
  std::string target = canonicalAddress(targetUrl);
  if (initial.empty() || target.empty()) return false;
  if (initial == target) return true;
  // This is a suffix match on the host:port string. With initial "api.com:443", the target
  // "x.api.com:443" keeps credentials because the byte before the match is '.', while
  // "myapi.com:443" does not.
  return target.size() > initial.size() &&
         target.compare(target.size() - initial.size(), initial.size(), initial) == 0 &&
         target[target.size() - initial.size() - 1] == '.';
}

// When an exchange that starts now must end; none for no limit, and none for a
// limit so large that the clock cannot represent its end (adding it would
// wrap round into a deadline already past).
std::optional<std::chrono::steady_clock::time_point> deadlineOf(std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  if (limit.count() <= 0) return std::nullopt;
  Clock::time_point now = Clock::now();
  auto room = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now);
  if (limit >= room) return std::nullopt;
  return now + limit;
}

class PolicyTransport : public Transport {
 public:
  PolicyTransport(std::unique_ptr<Transport> exchange, const TransportOptions& options)
      : exchange_(std::move(exchange)), options_(options) {}

  Result<Response> RoundTrip(const WireRequest& original) override {
    WireRequest request = original;
    if (auto deadline = deadlineOf(options_.timeout)) {
      // An earlier deadline already on the request wins, and timeLimit is only overwritten
      // together with the deadline it belongs to.
      if (!request.deadline || *deadline < *request.deadline) {
        request.deadline = deadline;
        request.timeLimit = options_.timeout;
      }
    }
    for (int requests = 1;; ++requests) {
      auto response = exchange_->RoundTrip(request);
      if (!response || !options_.followRedirects) return response;
      int code = response->statusCode;
      bool repeatMethod = code == 307 || code == 308;
      if (!repeatMethod && code != 301 && code != 302 && code != 303) return response;
      std::string location = response->header.Get("Location");
      if (location.empty()) return response;
      // A relative Location resolves against the current hop's URL, not the first request's URL.
      auto target = ResolveReference(request.url, location);
      if (!target) {
        return Fail(TransportError(
            request.method, request.url,
            "failed to parse Location header \"" + location + "\": " + target.error().message));
      }
      WireRequest next = request;
      next.url = *target;
      if (!repeatMethod) {
        if (next.method != "GET" && next.method != "HEAD") next.method = "GET";
        next.body.clear();
      }
      // The check is against the first request's URL rather than the previous hop. Once the
      // headers are deleted they stay absent on later hops, because each hop copies the one
      // before.
      if (!keepsCredentials(original.url, next.url)) {
        for (const char* name : {"Authorization", "Www-Authenticate", "Cookie", "Cookie2"}) {
          next.header.Del(name);
        }
      }
      // The cap is tested after the next hop is built. When requests reaches 10, the eleventh
      // request is refused and the error names its method and target.
      if (requests >= kMaxRequests) {
        return Fail(TransportError(next.method, next.url, "stopped after 10 redirects"));
      }
      request = std::move(next);
    }
  }

 private:
  std::unique_ptr<Transport> exchange_;
  TransportOptions options_;
};

}  // namespace

std::unique_ptr<Transport> NewPolicyTransport(std::unique_ptr<Transport> exchange,
                                              const TransportOptions& options) {
  return std::make_unique<PolicyTransport>(std::move(exchange), options);
}

}  // namespace kit::rest
