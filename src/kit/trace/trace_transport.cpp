#include "kit/trace/trace_transport.hpp"

#include <cstdio>

#include "kit/i18n/i18n.hpp"
#include "kit/rest/curl_transport.hpp"
#include "kit/terminal/color.hpp"
#include "kit/trace/dump.hpp"
#include "kit/trace/known_secrets.hpp"
#include "kit/trace/printer.hpp"
#include "kit/trace/sanitize.hpp"

namespace kit::trace {
namespace {

std::string heading(std::string_view id) {
  return terminal::ColorizeBold(i18n::T(id), terminal::HeaderColor);
}

class TraceLoggingTransport : public rest::Transport {
 public:
  TraceLoggingTransport(std::unique_ptr<rest::Transport> rt, const Environment& env,
                        std::shared_ptr<KnownSecrets> secrets)
      : rt_(std::move(rt)),
        env_(env),
        secrets_(secrets ? std::move(secrets) : std::make_shared<KnownSecrets>()) {}

  Result<rest::Response> RoundTrip(const rest::WireRequest& request) override {
    auto start = env_.Now();
    dumpRequest(request, start);
    auto response = rt_->RoundTrip(request);
    if (response) dumpResponse(*response, start);
    return response;
  }

 private:
  void dumpRequest(const rest::WireRequest& request, std::chrono::system_clock::time_point start) {
    auto printer = Logger();
    if (printer->Discards()) return;
    bool multipart =
        request.header.Get("Content-Type").find("multipart/form-data") != std::string::npos;
    if (!multipart) secrets_->Learn(request.body);
    auto dump = DumpRequest(request, !multipart);
    if (!dump) {
      printer->Print(i18n::T("An error occurred while dumping request:\n{{.Error}}\n",
                             {{"Error", dump.error().message}}));
      return;
    }
    printer->Print("\n" + heading("REQUEST:") + " [" + FormatTimestamp(start) + "]\n" +
                   secrets_->Hide(Sanitize(*dump)) + "\n");
    if (multipart) printer->Println("[MULTIPART/FORM-DATA CONTENT HIDDEN]");
  }

  void dumpResponse(const rest::Response& response, std::chrono::system_clock::time_point start) {
    auto printer = Logger();
    if (printer->Discards()) return;
    auto arrival = env_.Now();
    secrets_->Learn(response.body);
    std::string dump = DumpResponse(response);
    double elapsed = std::chrono::duration<double, std::milli>(arrival - start).count();
    char milliseconds[64];
    std::snprintf(milliseconds, sizeof milliseconds, "%.0fms", elapsed);
    printer->Print("\n" + heading("RESPONSE:") + " [" + FormatTimestamp(arrival) + "] " +
                   heading("Elapsed:") + " " + milliseconds + "\n" +
                   secrets_->Hide(Sanitize(dump)) + "\n");
  }

  std::unique_ptr<rest::Transport> rt_;
  const Environment& env_;
  std::shared_ptr<KnownSecrets> secrets_;
};

}  // namespace

std::unique_ptr<rest::Transport> NewTraceLoggingTransport(std::unique_ptr<rest::Transport> rt,
                                                          const Environment& env,
                                                          std::shared_ptr<KnownSecrets> secrets) {
  return std::make_unique<TraceLoggingTransport>(std::move(rt), env, std::move(secrets));
}

TransportFactory DefaultTransports(const Environment& env) {
  // One run's transports share what they have learnt: a password sent through
  // one client is hidden in the answers of every other.
  auto secrets = std::make_shared<KnownSecrets>();
  return [&env, secrets](const rest::TransportOptions& options) {
    rest::TransportOptions withTrust = rest::WithTrustStoreFromEnvironment(options, env);
    rest::ExchangeWrapper wrap;
    if (withTrust.trace) {
      wrap = [&env, secrets](std::unique_ptr<rest::Transport> exchange) {
        return NewTraceLoggingTransport(std::move(exchange), env, secrets);
      };
    }
    return rest::NewCurlTransport(withTrust, wrap);
  };
}

}  // namespace kit::trace
