/*
 * Implements the libcurl transport behind the REST client. libcurl is opened with dlopen, and its
 * functions are resolved once into CurlApi. Each CurlExchange owns one easy handle and runs every
 * RoundTrip through a multi handle that is shared by all exchanges with the same TLS trust
 * settings. All handle work runs under one process-wide mutex. During a transfer, the body and
 * header callbacks fill the Response that response_ points at. NewCurlTransport wraps the
 * exchange, through an optional caller wrapper, in a policy transport.
 */
#include "kit/rest/curl_transport.hpp"

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include "kit/rest/policy_transport.hpp"
#include "kit/rest/url.hpp"

namespace kit::rest {
namespace {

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
  CURLMcode (*multi_cleanup)(CURLM*) = nullptr;
  // The CA bundle path that libcurl reports in its version info; empty when it reports none.
  std::string defaultCaFile;
};

// On success, stores the symbol cast to F; on a missing symbol, writes which one is missing into
// `error`, returns false and leaves `function` untouched.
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
  // Lazy binding: libcurl and the libraries it pulls in resolve a function on
  // its first call, not all of their thousands of symbols at load.
  void* library = dlopen("libcurl.so.4", RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    api.error = std::string("cannot load libcurl: ") + (reason ? reason : "unknown error");
    return api;
  }
  std::string& e = api.error;
  // The chain stops at the first missing symbol, so api.error names that symbol, and api.error is
  // non-empty whenever any function is unresolved.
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
            resolve(library, "curl_multi_strerror", api.multi_strerror, e) &&
            resolve(library, "curl_multi_cleanup", api.multi_cleanup, e);
  if (!ok) return api;
  // Called once per process, because curlApi() keeps the loaded result in a function-local static.
  if (CURLcode rc = api.global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
    api.error = std::string("cannot initialise libcurl: ") + api.easy_strerror(rc);
    return api;
  }
  curl_version_info_data* version = api.version_info(CURLVERSION_NOW);
  if (version == nullptr || version->version_num < 0x075500) {
    api.error = "libcurl 7.85 or later is required";
    return api;
  }
  // The cainfo member exists only from the seventh age of the version struct, so it is read only
  // when age reports it.
  if (version->age >= CURLVERSION_SEVENTH && version->cainfo != nullptr) {
    api.defaultCaFile = version->cainfo;
  }
  return api;
}

// The few OpenSSL functions needed to add a certificate directory to libcurl's
// TLS context, taken from the OpenSSL that libcurl itself loaded.
struct TlsHooks {
  // True only when all four functions resolved; the directory callback is installed only when this
  // is set.
  bool usable = false;
  X509_STORE* (*ctx_get_cert_store)(const SSL_CTX*) = nullptr;
  X509_LOOKUP* (*store_add_lookup)(X509_STORE*, X509_LOOKUP_METHOD*) = nullptr;
  X509_LOOKUP_METHOD* (*lookup_hash_dir)() = nullptr;
  int (*lookup_ctrl)(X509_LOOKUP*, int, const char*, long, char**) = nullptr;
};

const CurlApi& curlApi();

TlsHooks loadTlsHooks() {
  TlsHooks hooks;
  const CurlApi& api = curlApi();
  if (!api.error.empty()) return hooks;
  curl_version_info_data* version = api.version_info(CURLVERSION_NOW);
  // The hooks call OpenSSL 3 functions directly, so any other TLS library or major version leaves
  // them unusable, and a directory then falls back to CURLOPT_CAPATH.
  if (version->ssl_version == nullptr ||
      std::string_view(version->ssl_version).substr(0, 9) != "OpenSSL/3") {
    return hooks;
  }
  // RTLD_NOLOAD finds only libraries already in the process, i.e. the OpenSSL that libcurl pulled
  // in, and never loads another copy.
  void* ssl = dlopen("libssl.so.3", RTLD_NOW | RTLD_NOLOAD);
  void* crypto = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_NOLOAD);
  if (ssl == nullptr || crypto == nullptr) return hooks;
  std::string ignored;
  hooks.usable = resolve(ssl, "SSL_CTX_get_cert_store", hooks.ctx_get_cert_store, ignored) &&
                 resolve(crypto, "X509_STORE_add_lookup", hooks.store_add_lookup, ignored) &&
                 resolve(crypto, "X509_LOOKUP_hash_dir", hooks.lookup_hash_dir, ignored) &&
                 resolve(crypto, "X509_LOOKUP_ctrl", hooks.lookup_ctrl, ignored);
  return hooks;
}

const TlsHooks& tlsHooks() {
  static const TlsHooks hooks = loadTlsHooks();
  return hooks;
}

// Every use of libcurl handles happens under this lock: a shared multi
// handle serves one transfer at a time.
std::mutex& curlLock() {
  static std::mutex lock;
  return lock;
}

// The multi handles of the process, one per TLS trust configuration. A multi
// handle's connection cache, DNS cache and parsed trust store serve every
// transport of that configuration, so transports never share a connection
// (or a store) that was verified under other rules. Guarded by curlLock().
std::map<std::string, CURLM*>& multiHandles() {
  // Never destroyed: the connections stay usable until the process ends.
  static auto* handles = new std::map<std::string, CURLM*>();
  return *handles;
}

CURLM* multiFor(const CurlApi& api, const std::string& trustKey) {
  // operator[] inserts a null entry for a new key; if multi_init returns null, the entry stays
  // null and the next call tries again.
  CURLM*& multi = multiHandles()[trustKey];
  if (multi == nullptr) multi = api.multi_init();
  return multi;
}

const CurlApi& curlApi() {
  static const CurlApi api = loadCurl();
  return api;
}

// Whole milliseconds print as ms, whole seconds under a minute as s, and longer limits as h, m and
// s: 1500 gives "1500ms", 90000 gives "1m30s", 3600000 gives "1h0m0s".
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

std::string formatSize(std::size_t bytes) {
  // Uses the largest binary unit that divides the size exactly: 2097152 gives "2 MiB", 3072 gives
  // "3 KiB", 1536 gives "1536 bytes".
  if (bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes % (1 << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

// An HTTP token: visible ASCII without separators (a method, a header name).
bool isToken(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    // Bytes from 0x80 up fail whichever way char is signed: signed, they are negative and so below
    // ' '; unsigned, they are at least 0x7f.
    if (c <= ' ' || c >= 0x7f ||
        std::string_view("()<>@,;:\\\"/[]?={}").find(c) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

bool hasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

std::string_view trim(std::string_view text) {
  std::size_t begin = text.find_first_not_of(" \t\r\n");
  // An empty or all-blank text returns an empty view rather than taking a substring from npos.
  if (begin == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

class CurlExchange : public Transport {
 public:
  // Construction never fails: when libcurl is unusable or easy_init returns null, easy_ stays null
  // and each RoundTrip reports the reason.
  explicit CurlExchange(const TransportOptions& options) : options_(options) {
    const CurlApi& api = curlApi();
    if (!api.error.empty()) return;
    std::lock_guard<std::mutex> guard(curlLock());
    easy_ = api.easy_init();
    if (easy_ == nullptr) return;
    errorBuffer_[0] = '\0';
    // NOSIGNAL keeps libcurl from using signals for timeouts, which matters when transfers run on
    // several threads.
    api.easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    api.easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
    api.easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlExchange::onBody);
    api.easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    api.easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlExchange::onHeader);
    api.easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    // libcurl itself never follows a redirect here; a 3xx answer comes back as the response.
    api.easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
    // A proxy's CONNECT reply is kept out of the header callback, so onHeader sees only the
    // server's heads.
    api.easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    api.easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    // With verifyTls off, both the peer and the host name checks are off; 2 is the value that
    // checks the name.
    api.easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, options_.verifyTls ? 1L : 0L);
    api.easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, options_.verifyTls ? 2L : 0L);
    configureTrustStore(api);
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

    // Every check runs before the lock and before any libcurl call, so a rejected request leaves
    // the handle as it was.
    if (!isToken(request.method)) {
      return fail("net/http: invalid method \"" + request.method + "\"");
    }
    auto url = ParseURL(request.url);
    if (!url) return fail(url.error().message);
    if (url->scheme != "http" && url->scheme != "https") {
      return fail("unsupported protocol scheme \"" + url->scheme + "\"");
    }
    if (url->host.empty()) return fail("http: no Host in request URL");
    for (const auto& [name, values] : request.header) {
      if (!isToken(name)) return fail("net/http: invalid header field name \"" + name + "\"");
      for (const auto& value : values) {
        if (hasLineBreak(value))
          return fail("net/http: invalid header field value for \"" + name + "\"");
      }
    }

    // 0 means no limit to libcurl. A deadline 2500 ms away gives 2500, and one under 1 ms away
    // truncates to 0 and fails at once instead of meaning unlimited.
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
    // An empty Expect header stops libcurl adding its own Expect: 100-continue for larger bodies,
    // unless the caller sent an Expect.
    if (!request.header.Has("Expect")) headers = api.slist_append(headers, "Expect:");

    // Options persist on the reused easy handle, so each request sets NOBODY, the method options
    // and CUSTOMREQUEST afresh.
    api.easy_setopt(easy_, CURLOPT_URL, request.url.c_str());
    api.easy_setopt(easy_, CURLOPT_HTTPHEADER, headers);
    api.easy_setopt(easy_, CURLOPT_TIMEOUT_MS, timeoutMs);
    api.easy_setopt(easy_, CURLOPT_NOBODY, 0L);
    const std::string& method = request.method;
    // POST, PUT and PATCH always go out with a body, an empty one with a zero length; any other
    // method that has a body is sent the same way under its own name.
    bool sendsBody =
        !request.body.empty() || method == "POST" || method == "PUT" || method == "PATCH";
    if (sendsBody) {
      api.easy_setopt(easy_, CURLOPT_POST, 1L);
      api.easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE,
                      static_cast<curl_off_t>(request.body.size()));
      // libcurl reads the body straight from request.body, which stays alive until perform
      // returns.
      api.easy_setopt(easy_, CURLOPT_POSTFIELDS, request.body.data());
      // A null CUSTOMREQUEST clears a method left on the handle by an earlier request.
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
    // Points at this local only while perform runs; the callbacks write into it, and it is reset
    // before the function returns.
    response_ = &response;
    bodyTooLarge_ = false;
    headComplete_ = false;
    errorBuffer_[0] = '\0';
    CURLcode code = perform(api);
    response_ = nullptr;
    // The list is detached from the handle before it is freed, so the handle keeps no pointer to
    // freed memory.
    api.easy_setopt(easy_, CURLOPT_HTTPHEADER, nullptr);
    api.slist_free_all(headers);

    if (code != CURLE_OK) {
      // onBody returned 0, which libcurl reports as a write error; the flag turns that error into
      // a size message, e.g. a maxBodyBytes of 10485760 gives "...limit of 10 MiB".
      if (bodyTooLarge_) {
        return fail("response body exceeds the limit of " + formatSize(options_.maxBodyBytes));
      }
      // The configured limit is named only when one was set; a timeout from a bare deadline uses
      // libcurl's own text.
      if (code == CURLE_OPERATION_TIMEDOUT && request.timeLimit.count() > 0) {
        return fail(timeLimitText(request));
      }
      std::string cause = errorBuffer_[0] != '\0' ? errorBuffer_ : api.easy_strerror(code);
      // Failures before the final head, such as connection or TLS errors, fail the exchange
      // outright.
      if (!headComplete_) return fail(cause);
      // The answer's head arrived, only its body broke off: the caller decides
      // what that means for this status.
      response.bodyError = std::move(cause);
    }
    describeAnswer(api, response);
    return response;
  }

 private:
  // Fills the status, protocol and header framing of the answer just received.
  void describeAnswer(const CurlApi& api, Response& response) {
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
      // Any other value, including HTTP/1.1 and 0 when none is known, is reported as HTTP/1.1.
      default:
        response.proto = "HTTP/1.1";
    }
    // A status line without a reason phrase, e.g. "HTTP/2 404", gives "404 " followed by
    // StatusText(404), or just "404" when that text is empty.
    if (reason_.empty()) reason_ = StatusText(response.statusCode);
    response.status = std::to_string(response.statusCode) + (reason_.empty() ? "" : " " + reason_);
    // The body arrives de-chunked; like the platform, do not report the framing.
    response.header.Del("Transfer-Encoding");
  }

  // libcurl keeps the parsed certificates of a bundle file in the multi handle
  // (one per trust configuration, so for the whole process), but only when no
  // certificate directory is configured. A directory is therefore added to
  // that store inside libcurl's TLS context where the TLS library allows it
  // (a directory is searched lazily, so only the bundle is worth keeping).
  void configureTrustStore(const CurlApi& api) {
    const std::string& file = options_.caFile;
    const std::string& dir = options_.caDir;
    trustKey_ = std::string(options_.verifyTls ? "verify" : "no-verify") + '\0' + file + '\0' + dir;
    if (file.empty() && dir.empty()) {
      // With no store of its own, CAPATH is cleared when libcurl has a built-in bundle, so libcurl
      // uses only that bundle and can keep its parsed certificates in the multi handle.
      if (!api.defaultCaFile.empty()) api.easy_setopt(easy_, CURLOPT_CAPATH, nullptr);
      return;
    }
    api.easy_setopt(easy_, CURLOPT_CAINFO, file.empty() ? nullptr : file.c_str());
    // With both a file and a directory, and usable hooks, the directory is added inside the TLS
    // context instead of through CAPATH, which keeps the bundle cacheable; installing the callback
    // can fail on some TLS backends, and the directory then falls back to CAPATH.
    if (!file.empty() && !dir.empty() && tlsHooks().usable &&
        api.easy_setopt(easy_, CURLOPT_SSL_CTX_FUNCTION, &CurlExchange::addCertificateDirectory) ==
            CURLE_OK) {
      // The string lives in options_, which this exchange owns, so the pointer stays valid for
      // every transfer the exchange runs.
      api.easy_setopt(easy_, CURLOPT_SSL_CTX_DATA, const_cast<char*>(dir.c_str()));
      api.easy_setopt(easy_, CURLOPT_CAPATH, nullptr);
      return;
    }
    api.easy_setopt(easy_, CURLOPT_CAPATH, dir.empty() ? nullptr : dir.c_str());
  }

  // Runs during libcurl's TLS setup with the directory passed as SSL_CTX_DATA; any failure returns
  // CURLE_SSL_CACERT_BADFILE, which fails the transfer.
  static CURLcode addCertificateDirectory(CURL*, void* tlsContext, void* dir) {
    const TlsHooks& tls = tlsHooks();
    X509_STORE* store = tls.ctx_get_cert_store(static_cast<SSL_CTX*>(tlsContext));
    X509_LOOKUP* lookup = store ? tls.store_add_lookup(store, tls.lookup_hash_dir()) : nullptr;
    // Adding the same directory again is a no-op, so a shared store is safe.
    if (lookup == nullptr || tls.lookup_ctrl(lookup, X509_L_ADD_DIR, static_cast<const char*>(dir),
                                             X509_FILETYPE_PEM, nullptr) != 1) {
      return CURLE_SSL_CACERT_BADFILE;
    }
    return CURLE_OK;
  }

  std::string timeLimitText(const WireRequest& request) const {
    return "time limit of " + formatDuration(request.timeLimit) + " exceeded";
  }

  CURLcode perform(const CurlApi& api) {
    // Relies on curlLock, which RoundTrip holds, to guard the map of multi handles.
    CURLM* multi = multiFor(api, trustKey_);
    if (multi == nullptr) {
      std::snprintf(errorBuffer_, sizeof errorBuffer_, "cannot create a libcurl multi handle");
      return CURLE_FAILED_INIT;
    }
    // The easy handle joins the shared multi handle only for this transfer and is removed
    // afterwards, while its connection stays in the multi handle's cache.
    if (CURLMcode mc = api.multi_add_handle(multi, easy_); mc != CURLM_OK) {
      std::snprintf(errorBuffer_, sizeof errorBuffer_, "%s", api.multi_strerror(mc));
      return CURLE_FAILED_INIT;
    }
    CURLcode result = CURLE_OK;
    bool done = false;
    int running = 1;
    while (!done) {
      CURLMcode mc = api.multi_perform(multi, &running);
      // Between perform calls, multi_poll waits up to 1000 ms for activity; the wait is skipped
      // once nothing is running.
      if (mc == CURLM_OK && running > 0) mc = api.multi_poll(multi, nullptr, 0, 1000, nullptr);
      if (mc != CURLM_OK) {
        std::snprintf(errorBuffer_, sizeof errorBuffer_, "%s", api.multi_strerror(mc));
        result = CURLE_FAILED_INIT;
        break;
      }
      int queued = 0;
      // Messages for other easy handles are drained and ignored.
      while (CURLMsg* message = api.multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy_) {
          result = message->data.result;
          done = true;
        }
      }
      // If nothing is running and no DONE message arrived, the loop stops with result still
      // CURLE_OK.
      if (running == 0 && !done) done = true;
    }
    api.multi_remove_handle(multi, easy_);
    return result;
  }

  static size_t onBody(char* data, size_t size, size_t count, void* self) {
    auto* exchange = static_cast<CurlExchange*>(self);
    size_t bytes = size * count;
    std::string& body = exchange->response_->body;
    // A body of exactly maxBodyBytes is accepted. Returning fewer bytes than offered makes libcurl
    // abort the transfer, and bodyTooLarge_ tells RoundTrip why.
    if (body.size() + bytes > exchange->options_.maxBodyBytes) {
      exchange->bodyTooLarge_ = true;
      return 0;
    }
    if (body.empty()) {
      // One allocation for the announced length rather than one per doubling
      // (listing pages run to hundreds of kilobytes). A length beyond the limit
      // fails above once the bytes arrive.
      curl_off_t length = -1;
      // The space is reserved only when the length is known, positive and within the limit.
      if (curlApi().easy_getinfo(exchange->easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) ==
              CURLE_OK &&
          length > 0 && static_cast<std::uint64_t>(length) <= exchange->options_.maxBodyBytes) {
        body.reserve(static_cast<std::size_t>(length));
      }
    }
    body.append(data, bytes);
    return bytes;
  }

  static size_t onHeader(char* data, size_t size, size_t count, void* self) {
    auto* exchange = static_cast<CurlExchange*>(self);
    size_t bytes = size * count;
    std::string_view line(data, bytes);
    Header& header = exchange->response_->header;
    // For "HTTP/1.1 404 Not Found\r\n" the spaces fall at 8 and 12, the trimmed reason is "Not
    // Found", and interim stays false; "HTTP/1.1 100 Continue" sets interim.
    if (line.substr(0, 5) == "HTTP/") {
      // A new answer (an interim 1xx one or the final one) starts over.
      header = Header();
      exchange->reason_.clear();
      exchange->interim_ = false;
      std::size_t space = line.find(' ');
      std::size_t second = space == std::string_view::npos ? space : line.find(' ', space + 1);
      if (second != std::string_view::npos)
        exchange->reason_ = std::string(trim(line.substr(second + 1)));
      // An interim head never sets headComplete_, so a failure after a 100 Continue still counts
      // as having no answer.
      if (space != std::string_view::npos) exchange->interim_ = line.substr(space + 1, 1) == "1";
      exchange->lastHeader_.clear();
    } else if (trim(line).empty()) {
      // The blank line after the head: what follows is the body.
      if (!exchange->interim_) exchange->headComplete_ = true;
    } else if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
      // A folded continuation of the previous header line.
      const std::string& name = exchange->lastHeader_;
      // All values are read, the last one is extended with a space and the trimmed line, and all
      // are re-added in order: "X-A: one" followed by "  two" gives "one two". A continuation with
      // no earlier header is dropped.
      std::vector<std::string> values = header.Values(name);
      if (!values.empty()) {
        values.back() += " " + std::string(trim(line));
        header.Del(name);
        for (auto& value : values) header.Add(name, std::move(value));
      }
    } else if (std::size_t colon = line.find(':'); colon != std::string_view::npos) {
      // Name and value are trimmed, and the name is remembered for any folded continuation; a line
      // with no colon is ignored.
      std::string name = CanonicalHeaderKey(trim(line.substr(0, colon)));
      header.Add(name, std::string(trim(line.substr(colon + 1))));
      exchange->lastHeader_ = name;
    }
    return bytes;
  }

  TransportOptions options_;
  std::string trustKey_;
  CURL* easy_ = nullptr;
  // Given to libcurl for its error text and also written by perform for multi-handle errors; it is
  // cleared before each transfer so that no message from an earlier transfer is reported.
  char errorBuffer_[CURL_ERROR_SIZE] = {};
  Response* response_ = nullptr;
  // The reason phrase of the head read most recently; it is cleared at every status line.
  std::string reason_;
  std::string lastHeader_;
  bool bodyTooLarge_ = false;
  bool interim_ = false;       // the head being read is a 1xx one
  bool headComplete_ = false;  // the final answer's head has arrived
};

}  // namespace

std::unique_ptr<Transport> NewCurlTransport(const TransportOptions& options,
                                            const ExchangeWrapper& wrapExchange) {
  // When given, the wrapper sits between the exchange and the policy layer, so the policy
  // transport calls through it.
  std::unique_ptr<Transport> exchange = std::make_unique<CurlExchange>(options);
  if (wrapExchange) exchange = wrapExchange(std::move(exchange));
  return NewPolicyTransport(std::move(exchange), options);
}

void CloseIdleConnections() {
  const CurlApi& api = curlApi();
  if (!api.error.empty()) return;
  std::lock_guard<std::mutex> guard(curlLock());
  // Transfers detach their handles when they end, so the multi handles hold
  // only idle connections here.
  for (auto& [key, multi] : multiHandles()) {
    // Cleaning up a multi handle closes its cached connections; clearing the map lets multiFor
    // create fresh handles for the next transfer.
    if (multi != nullptr) api.multi_cleanup(multi);
  }
  multiHandles().clear();
}

TransportOptions WithTrustStoreFromEnvironment(TransportOptions options, const Environment& env) {
  // The environment is consulted only when neither option is set, so setting caFile alone means
  // SSL_CERT_DIR is ignored.
  if (options.caFile.empty() && options.caDir.empty()) {
    options.caFile = env.Variable("SSL_CERT_FILE");
    options.caDir = env.Variable("SSL_CERT_DIR");
  }
  return options;
}

TransportFactory CurlTransports(const Environment& env) {
  // The factory captures env by reference, so the Environment must outlive every call of it.
  return [&env](const TransportOptions& options) {
    return NewCurlTransport(WithTrustStoreFromEnvironment(options, env));
  };
}

}  // namespace kit::rest
