#include "kit/rest/curl_transport.hpp"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include "kit/rest/policy_transport.hpp"
#include "kit/rest/url.hpp"

namespace kit::rest {
namespace {

constexpr std::size_t kMaxBodyBytes = std::size_t{64} << 20;

// libcurl's entry points, resolved from the shared library at first use.
struct CurlApi {
  std::string error;  // why libcurl is unusable; empty when it loaded
  CURLcode (*global_init)(long) = nullptr;
  curl_version_info_data* (*version_info)(CURLversion) = nullptr;
  CURL* (*easy_init)() = nullptr;
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
  void (*easy_cleanup)(CURL*) = nullptr;
  const char* (*easy_strerror)(CURLcode) = nullptr;
  curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
  void (*slist_free_all)(curl_slist*) = nullptr;
  CURLM* (*multi_init)() = nullptr;
  CURLMcode (*multi_add_handle)(CURLM*, CURL*) = nullptr;
  CURLMcode (*multi_remove_handle)(CURLM*, CURL*) = nullptr;
  CURLMcode (*multi_perform)(CURLM*, int*) = nullptr;
  CURLMcode (*multi_poll)(CURLM*, curl_waitfd[], unsigned int, int, int*) = nullptr;
  CURLMsg* (*multi_info_read)(CURLM*, int*) = nullptr;
  const char* (*multi_strerror)(CURLMcode) = nullptr;
  // One multi handle for the whole process: its connection cache, DNS cache
  // and trust-store cache serve every transport.
  CURLM* multi = nullptr;
  std::string defaultCaFile;
};

template <class F>
bool resolve(void* library, const char* name, F& function, std::string& error) {
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) {
    error = std::string("libcurl lacks ") + name;
    return false;
  }
  function = reinterpret_cast<F>(symbol);
  return true;
}

CurlApi loadCurl() {
  CurlApi api;
  void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    api.error = std::string("cannot load libcurl: ") + (reason ? reason : "unknown error");
    return api;
  }
  std::string& e = api.error;
  bool ok = resolve(library, "curl_global_init", api.global_init, e) &&
            resolve(library, "curl_version_info", api.version_info, e) &&
            resolve(library, "curl_easy_init", api.easy_init, e) &&
            resolve(library, "curl_easy_setopt", api.easy_setopt, e) &&
            resolve(library, "curl_easy_getinfo", api.easy_getinfo, e) &&
            resolve(library, "curl_easy_cleanup", api.easy_cleanup, e) &&
            resolve(library, "curl_easy_strerror", api.easy_strerror, e) &&
            resolve(library, "curl_slist_append", api.slist_append, e) &&
            resolve(library, "curl_slist_free_all", api.slist_free_all, e) &&
            resolve(library, "curl_multi_init", api.multi_init, e) &&
            resolve(library, "curl_multi_add_handle", api.multi_add_handle, e) &&
            resolve(library, "curl_multi_remove_handle", api.multi_remove_handle, e) &&
            resolve(library, "curl_multi_perform", api.multi_perform, e) &&
            resolve(library, "curl_multi_poll", api.multi_poll, e) &&
            resolve(library, "curl_multi_info_read", api.multi_info_read, e) &&
            resolve(library, "curl_multi_strerror", api.multi_strerror, e);
  if (!ok) return api;
  if (CURLcode rc = api.global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
    api.error = std::string("cannot initialise libcurl: ") + api.easy_strerror(rc);
    return api;
  }
  curl_version_info_data* version = api.version_info(CURLVERSION_NOW);
  if (version == nullptr || version->version_num < 0x075500) {
    api.error = "libcurl 7.85 or later is required";
    return api;
  }
  if (version->age >= CURLVERSION_SEVENTH && version->cainfo != nullptr) {
    api.defaultCaFile = version->cainfo;
  }
  api.multi = api.multi_init();
  if (api.multi == nullptr) api.error = "cannot initialise libcurl";
  return api;
}

// Every use of libcurl handles happens under this lock: the shared multi
// handle serves one transfer at a time.
std::mutex& curlLock() {
  static std::mutex lock;
  return lock;
}

const CurlApi& curlApi() {
  static const CurlApi api = loadCurl();
  return api;
}

std::string formatDuration(std::chrono::milliseconds limit) {
  auto ms = limit.count();
  if (ms % 1000 != 0) return std::to_string(ms) + "ms";
  auto seconds = ms / 1000;
  if (seconds < 60) return std::to_string(seconds) + "s";
  std::string out;
  if (seconds >= 3600) out += std::to_string(seconds / 3600) + "h";
  if (seconds >= 60) out += std::to_string((seconds % 3600) / 60) + "m";
  out += std::to_string(seconds % 60) + "s";
  return out;
}

bool hasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

std::string_view trim(std::string_view text) {
  std::size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

class CurlExchange : public Transport {
 public:
  explicit CurlExchange(const TransportOptions& options) : options_(options) {
    const CurlApi& api = curlApi();
    if (!api.error.empty()) return;
    std::lock_guard<std::mutex> guard(curlLock());
    easy_ = api.easy_init();
    if (easy_ == nullptr) return;
    errorBuffer_[0] = '\0';
    api.easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    api.easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
    api.easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlExchange::onBody);
    api.easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    api.easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlExchange::onHeader);
    api.easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    api.easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
    api.easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    api.easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    api.easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, options_.verifyTls ? 1L : 0L);
    api.easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, options_.verifyTls ? 2L : 0L);
    if (!options_.caFile.empty() || !options_.caDir.empty()) {
      api.easy_setopt(easy_, CURLOPT_CAINFO,
                      options_.caFile.empty() ? nullptr : options_.caFile.c_str());
      api.easy_setopt(easy_, CURLOPT_CAPATH,
                      options_.caDir.empty() ? nullptr : options_.caDir.c_str());
    } else if (!api.defaultCaFile.empty()) {
      // The system bundle alone: libcurl then keeps the parsed store for the
      // whole process instead of reading the certificates per connection.
      api.easy_setopt(easy_, CURLOPT_CAPATH, nullptr);
    }
  }

  ~CurlExchange() override {
    if (easy_ == nullptr) return;
    std::lock_guard<std::mutex> guard(curlLock());
    curlApi().easy_cleanup(easy_);
  }

  Result<Response> RoundTrip(const WireRequest& request) override {
    const CurlApi& api = curlApi();
    auto fail = [&](std::string_view cause) {
      return Fail(TransportError(request.method, request.url, cause));
    };
    if (!api.error.empty()) return fail(api.error);
    if (easy_ == nullptr) return fail("cannot create a libcurl handle");

    auto url = ParseURL(request.url);
    if (!url) return fail(url.error().message);
    if (url->scheme != "http" && url->scheme != "https") {
      return fail("unsupported protocol scheme \"" + url->scheme + "\"");
    }
    if (url->host.empty()) return fail("http: no Host in request URL");
    for (const auto& [name, values] : request.header) {
      if (hasLineBreak(name) || name.empty())
        return fail("net/http: invalid header field name \"" + name + "\"");
      for (const auto& value : values) {
        if (hasLineBreak(value))
          return fail("net/http: invalid header field value for \"" + name + "\"");
      }
    }

    long timeoutMs = 0;
    if (request.deadline) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          *request.deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return fail(timeLimitText(request));
      timeoutMs = static_cast<long>(left.count());
    }

    std::lock_guard<std::mutex> guard(curlLock());
    curl_slist* headers = nullptr;
    for (const auto& [name, values] : request.header) {
      for (const auto& value : values) {
        // "Name;" is libcurl's way of sending a header with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        headers = api.slist_append(headers, line.c_str());
      }
    }
    if (!request.header.Has("Expect")) headers = api.slist_append(headers, "Expect:");

    api.easy_setopt(easy_, CURLOPT_URL, request.url.c_str());
    api.easy_setopt(easy_, CURLOPT_HTTPHEADER, headers);
    api.easy_setopt(easy_, CURLOPT_TIMEOUT_MS, timeoutMs);
    api.easy_setopt(easy_, CURLOPT_NOBODY, 0L);
    const std::string& method = request.method;
    bool sendsBody =
        !request.body.empty() || method == "POST" || method == "PUT" || method == "PATCH";
    if (sendsBody) {
      api.easy_setopt(easy_, CURLOPT_POST, 1L);
      api.easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE,
                      static_cast<curl_off_t>(request.body.size()));
      api.easy_setopt(easy_, CURLOPT_POSTFIELDS, request.body.data());
      api.easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method == "POST" ? nullptr : method.c_str());
    } else if (method == "HEAD") {
      api.easy_setopt(easy_, CURLOPT_NOBODY, 1L);
      api.easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, nullptr);
    } else {
      api.easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
      api.easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method == "GET" ? nullptr : method.c_str());
    }

    Response response;
    response.url = request.url;
    response_ = &response;
    bodyTooLarge_ = false;
    errorBuffer_[0] = '\0';
    CURLcode code = perform(api);
    response_ = nullptr;
    api.easy_setopt(easy_, CURLOPT_HTTPHEADER, nullptr);
    api.slist_free_all(headers);

    if (code != CURLE_OK) {
      if (bodyTooLarge_) return fail("response body exceeds the limit of 64 MiB");
      if (code == CURLE_OPERATION_TIMEDOUT && request.timeLimit.count() > 0) {
        return fail(timeLimitText(request));
      }
      return fail(errorBuffer_[0] != '\0' ? errorBuffer_ : api.easy_strerror(code));
    }

    long status = 0;
    api.easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    long version = 0;
    api.easy_getinfo(easy_, CURLINFO_HTTP_VERSION, &version);
    response.statusCode = static_cast<int>(status);
    switch (version) {
      case CURL_HTTP_VERSION_1_0:
        response.proto = "HTTP/1.0";
        break;
      case CURL_HTTP_VERSION_2_0:
        response.proto = "HTTP/2.0";
        break;
      case CURL_HTTP_VERSION_3:
        response.proto = "HTTP/3.0";
        break;
      default:
        response.proto = "HTTP/1.1";
    }
    if (reason_.empty()) reason_ = StatusText(response.statusCode);
    response.status = std::to_string(response.statusCode) + (reason_.empty() ? "" : " " + reason_);
    // The body arrives de-chunked; like the platform, do not report the framing.
    response.header.Del("Transfer-Encoding");
    return response;
  }

 private:
  std::string timeLimitText(const WireRequest& request) const {
    return "time limit of " + formatDuration(request.timeLimit) + " exceeded";
  }

  CURLcode perform(const CurlApi& api) {
    if (CURLMcode mc = api.multi_add_handle(api.multi, easy_); mc != CURLM_OK) {
      std::snprintf(errorBuffer_, sizeof errorBuffer_, "%s", api.multi_strerror(mc));
      return CURLE_FAILED_INIT;
    }
    CURLcode result = CURLE_OK;
    bool done = false;
    int running = 1;
    while (!done) {
      CURLMcode mc = api.multi_perform(api.multi, &running);
      if (mc == CURLM_OK && running > 0) mc = api.multi_poll(api.multi, nullptr, 0, 1000, nullptr);
      if (mc != CURLM_OK) {
        std::snprintf(errorBuffer_, sizeof errorBuffer_, "%s", api.multi_strerror(mc));
        result = CURLE_FAILED_INIT;
        break;
      }
      int queued = 0;
      while (CURLMsg* message = api.multi_info_read(api.multi, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy_) {
          result = message->data.result;
          done = true;
        }
      }
      if (running == 0 && !done) done = true;
    }
    api.multi_remove_handle(api.multi, easy_);
    return result;
  }

  static size_t onBody(char* data, size_t size, size_t count, void* self) {
    auto* exchange = static_cast<CurlExchange*>(self);
    size_t bytes = size * count;
    std::string& body = exchange->response_->body;
    if (body.size() + bytes > kMaxBodyBytes) {
      exchange->bodyTooLarge_ = true;
      return 0;
    }
    body.append(data, bytes);
    return bytes;
  }

  static size_t onHeader(char* data, size_t size, size_t count, void* self) {
    auto* exchange = static_cast<CurlExchange*>(self);
    size_t bytes = size * count;
    std::string_view line(data, bytes);
    Header& header = exchange->response_->header;
    if (line.substr(0, 5) == "HTTP/") {
      // A new answer (an interim 1xx one or the final one) starts over.
      header = Header();
      exchange->reason_.clear();
      std::size_t space = line.find(' ');
      std::size_t second = space == std::string_view::npos ? space : line.find(' ', space + 1);
      if (second != std::string_view::npos)
        exchange->reason_ = std::string(trim(line.substr(second + 1)));
      exchange->lastHeader_.clear();
    } else if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
      // A folded continuation of the previous header line.
      const std::string& name = exchange->lastHeader_;
      std::vector<std::string> values = header.Values(name);
      if (!values.empty()) {
        values.back() += " " + std::string(trim(line));
        header.Del(name);
        for (auto& value : values) header.Add(name, std::move(value));
      }
    } else if (std::size_t colon = line.find(':'); colon != std::string_view::npos) {
      std::string name = CanonicalHeaderKey(trim(line.substr(0, colon)));
      header.Add(name, std::string(trim(line.substr(colon + 1))));
      exchange->lastHeader_ = name;
    }
    return bytes;
  }

  TransportOptions options_;
  CURL* easy_ = nullptr;
  char errorBuffer_[CURL_ERROR_SIZE] = {};
  Response* response_ = nullptr;
  std::string reason_;
  std::string lastHeader_;
  bool bodyTooLarge_ = false;
};

}  // namespace

std::unique_ptr<Transport> NewCurlTransport(const TransportOptions& options,
                                            const ExchangeWrapper& wrapExchange) {
  std::unique_ptr<Transport> exchange = std::make_unique<CurlExchange>(options);
  if (wrapExchange) exchange = wrapExchange(std::move(exchange));
  return NewPolicyTransport(std::move(exchange), options);
}

TransportOptions WithTrustStoreFromEnvironment(TransportOptions options, const Environment& env) {
  if (options.caFile.empty() && options.caDir.empty()) {
    options.caFile = env.env("SSL_CERT_FILE");
    options.caDir = env.env("SSL_CERT_DIR");
  }
  return options;
}

TransportFactory CurlTransports(const Environment& env) {
  return [&env](const TransportOptions& options) {
    return NewCurlTransport(WithTrustStoreFromEnvironment(options, env));
  };
}

}  // namespace kit::rest
