// The libcurl transport against real loopback servers (cpp-httplib), plain and
// TLS with certificates made for the test run.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "kit/core/fake_environment.hpp"
#include "kit/rest/client.hpp"
#include "kit/rest/curl_transport.hpp"

namespace kit::rest {
namespace {

namespace fs = std::filesystem;

// A server on 127.0.0.1 that remembers from which client ports requests came,
// i.e. how many connections were used.
class LoopbackServer {
 public:
  // The keep-alive limit is raised so the server does not close a connection after a few requests,
  // which would inflate the connection count.
  explicit LoopbackServer(std::unique_ptr<httplib::Server> server) : server_(std::move(server)) {
    server_->set_keep_alive_max_count(100);
    // Each request's client port is recorded, and the handler returns Unhandled so that normal
    // routing still answers the request.
    server_->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
      std::lock_guard<std::mutex> guard(mutex_);
      clientPorts_.insert(request.remote_port);
      return httplib::Server::HandlerResponse::Unhandled;
    });
  }
  // `stop` returns at once when no thread runs, so a server that was never started can be
  // destroyed too.
  ~LoopbackServer() { stop(); }

  httplib::Server& operator*() { return *server_; }
  httplib::Server* operator->() { return server_.get(); }

  void start() {
    // The server binds to a free port chosen by the system, and `url` builds addresses from it;
    // the ASSERT ends only `start`, not the calling test.
    port_ = server_->bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    // The server listens on its own thread so the test can send requests from the main thread.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
  }
  void stop() {
    if (!thread_.joinable()) return;
    // The server keeps idle keep-alive connections open for seconds; the
    // client side closes them so that stopping is immediate.
    CloseIdleConnections();
    server_->stop();
    thread_.join();
  }
  std::string url(std::string_view scheme, std::string_view path) const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  // Every TCP connection has its own client port, so a reused connection is counted once.
  std::size_t connections() {
    std::lock_guard<std::mutex> guard(mutex_);
    return clientPorts_.size();
  }

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::set<int> clientPorts_;
};

// Answers every request with a JSON echo of what arrived.
void addEcho(httplib::Server& server) {
  auto echo = [](const httplib::Request& request, httplib::Response& response) {
    json::Value headers = json::Value::object();
    // Values are collected into an array per header name, so repeated headers show every value in
    // order.
    for (const auto& [name, value] : request.headers) headers[name].push_back(value);
    json::Value files = json::Value::array();
    for (const auto& [field, file] : request.files) {
      files.push_back({{"field", field}, {"filename", file.filename}, {"content", file.content}});
    }
    json::Value echoed = {{"method", request.method},
                          {"target", request.target},
                          {"headers", headers},
                          {"body", request.body},
                          {"files", files}};
    response.set_content(json::Write(echoed), "application/json");
  };
  // The patterns match any path beginning with /echo, so one handler serves all echo paths.
  server.Get("/echo.*", echo);
  server.Post("/echo.*", echo);
  server.Patch("/echo.*", echo);
  server.Delete("/echo.*", echo);
}

class CurlTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    addEcho(*server);
    // The Location is relative, so the client must resolve it against the request URL.
    server->Post("/old", [](const httplib::Request&, httplib::Response& response) {
      response.status = 303;
      response.set_header("Location", "/echo/new");
      response.set_content(R"({"task":{"id":"t1"}})", "application/json");
    });
    // The path redirects to itself and never ends, which lets the test check the redirect limit.
    server->Get("/loop", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/loop", 302);
    });
    server->Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
      std::unique_lock<std::mutex> lock(slowMutex);
      // The handler waits until `TearDown` sets `released`, so a client with a short time limit
      // always gives up first.
      slowReleased.wait(lock, [this] { return released; });
      response.set_content("late", "text/plain");
    });
    server->Get("/huge", [](const httplib::Request&, httplib::Response& response) {
      // This is 1,048,577 bytes, one byte more than 1 MiB; each call writes at most a 65,536-byte
      // block, and the offset is unused because every block is the same.
      const std::size_t total = (std::size_t{1} << 20) + 1;
      response.set_content_provider(
          total, "application/octet-stream",
          [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            static const std::string block(1 << 16, 'x');
            sink.write(block.data(), std::min(length, block.size()));
            (void)offset;
            return true;
          });
    });
    // That many bytes of "x" (a size in the path).
    server->Get(R"(/bytes/(\d+))",
                [](const httplib::Request& request, httplib::Response& response) {
                  // The body size is taken from the path, so a test can request exactly the limit
                  // or one byte more.
                  const std::size_t total = std::stoull(request.matches[1].str());
                  response.set_content_provider(
                      total, "application/octet-stream",
                      [](std::size_t, std::size_t length, httplib::DataSink& sink) {
                        static const std::string block(1 << 16, 'x');
                        return sink.write(block.data(), std::min(length, block.size()));
                      });
                });
    // Announces 100 bytes of body with the status in the path, sends 5, closes.
    server->Get(
        R"(/broken/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
          // The provider writes the 5 bytes `{"a":` and then returns false, so 100 − 5 = 95
          // announced bytes never arrive.
          response.status = std::stoi(request.matches[1].str());
          response.set_content_provider(100, "application/json",
                                        [](std::size_t, std::size_t, httplib::DataSink& sink) {
                                          sink.write("{\"a\":", 5);
                                          return false;
                                        });
        });
    server.start();
  }
  void TearDown() override {
    {
      // `released` is set under the lock and then every waiter is woken, so a `/slow` handler
      // still waiting returns; otherwise `server.stop` could not join the server thread.
      std::lock_guard<std::mutex> guard(slowMutex);
      released = true;
    }
    slowReleased.notify_all();
    server.stop();
  }

  json::Value send(Transport& transport, const Request& request) {
    json::Value echoed;
    auto response =
        Client(std::shared_ptr<Transport>(&transport, [](Transport*) {})).Do(request, Into(echoed));
    // The check is non-fatal; on failure the function returns a null echo and the test's later
    // checks report what differs.
    EXPECT_TRUE(response) << response.error().message;
    return echoed;
  }

  LoopbackServer server{std::make_unique<httplib::Server>()};
  std::mutex slowMutex;
  std::condition_variable slowReleased;
  bool released = false;
};

TEST_F(CurlTransportTest, WireForms) {
  auto transport = NewCurlTransport({});
  // The query "a=1" already in the URL is kept first; the added keys follow sorted (b before z),
  // with ':' encoded as %3A and '*' as %2A.
  json::Value echoed = send(*transport, GetRequest(server.url("http", "/echo/x?a=1"))
                                            .Query("z", "*")
                                            .Query("b", "c:d")
                                            .Set("Authorization", "Bearer t"));
  EXPECT_EQ(echoed["method"], "GET");
  EXPECT_EQ(echoed["target"], "/echo/x?a=1&b=c%3Ad&z=%2A");
  EXPECT_EQ(echoed["headers"]["Authorization"], (json::Value{"Bearer t"}));
  EXPECT_EQ(echoed["headers"]["Accept"], (json::Value{"application/json"}));
  EXPECT_EQ(echoed["headers"]["Content-Type"], (json::Value{"application/json"}));

  // The fields are sorted by name, '&' is encoded as %26, and the form content type replaces the
  // JSON one.
  echoed = send(*transport, PostRequest(server.url("http", "/echo/token"))
                                .Field("refresh_token", "r&t")
                                .Field("grant_type", "refresh_token"));
  EXPECT_EQ(echoed["body"], "grant_type=refresh_token&refresh_token=r%26t");
  EXPECT_EQ(echoed["headers"]["Content-Type"], (json::Value{"application/x-www-form-urlencoded"}));

  echoed = send(*transport, PatchRequest(server.url("http", "/echo/users/u"))
                                .Body(json::Value{{"user", {{"password", "p"}}}}));
  EXPECT_EQ(echoed["method"], "PATCH");
  EXPECT_EQ(echoed["body"], R"({"user":{"password":"p"}})");

  // The field name contains a quote and the file name a backslash; only the file content is
  // checked.
  echoed =
      send(*transport, PostRequest(server.url("http", "/echo/upload"))
                           .File("cert\"s", {.name = "ca\\1.pem", .content = "PEM", .type = ""}));
  ASSERT_EQ(echoed["files"].size(), 1u);
  EXPECT_EQ(echoed["files"][0]["content"], "PEM");

  echoed = send(*transport, DeleteRequest(server.url("http", "/echo/users/u")));
  EXPECT_EQ(echoed["method"], "DELETE");
  EXPECT_EQ(echoed["body"], "");

  std::string big((1 << 20) + 1,
                  'b');  // large enough that libcurl would otherwise ask for 100-continue
  echoed = send(*transport, PostRequest(server.url("http", "/echo/big")).Body(big));
  EXPECT_EQ(echoed["body"].get<std::string>().size(), big.size());
}

// The raw head of one request, read by a bare socket server (cpp-httplib
// drops header lines with empty values).
std::string rawRequestHead(const std::function<void(const std::string& url)>& send) {
  // The address's port is zero, so the system picks a free port, which `getsockname` reads back.
  // The backlog is 1 because only one request is expected.
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(listener, reinterpret_cast<sockaddr*>(&address), length);
  ::listen(listener, 1);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  std::string head;
  std::thread server([&] {
    int connection = ::accept(listener, nullptr, nullptr);
    char buffer[4096];
    // Reading stops at the blank line that ends the head; any body is not read.
    while (head.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = ::read(connection, buffer, sizeof buffer);
      if (n <= 0) break;
      head.append(buffer, static_cast<std::size_t>(n));
    }
    // `sizeof reply - 1` leaves out the string's terminating NUL; the reply closes the connection
    // after its two-byte body.
    const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
    (void)!::write(connection, reply, sizeof reply - 1);
    ::close(connection);
  });
  // The request is sent on the calling thread while the server thread accepts it; the join then
  // makes `head` complete.
  send("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
  server.join();
  ::close(listener);
  return head.substr(0, head.find("\r\n\r\n") + 4);
}

TEST(CurlTransportWire, RequestHeadOnTheWire) {
  auto transport = NewCurlTransport({});
  std::string head = rawRequestHead([&](const std::string& base) {
    // The empty value goes out as a bare "Authorization:" line with no space, followed by the
    // added value.
    auto request =
        DeleteRequest(base + "/v4/x").Set("Authorization", "").Add("Authorization", "Bearer uaa");
    // The transport is moved into the client; the lambda captures by reference and runs before
    // `rawRequestHead` returns.
    EXPECT_TRUE(Client(std::move(transport)).Do(request));
  });
  EXPECT_EQ(head.substr(0, head.find("\r\n") + 2), "DELETE /v4/x HTTP/1.1\r\n");
  for (const char* line :
       {"\r\nAccept: application/json\r\n", "\r\nAuthorization:\r\nAuthorization: Bearer uaa\r\n",
        "\r\nContent-Type: application/json\r\n"}) {
    EXPECT_NE(head.find(line), std::string::npos) << line << " in " << head;
  }
  // A DELETE without a body carries neither Content-Length nor Expect.
  EXPECT_EQ(head.find("Content-Length"), std::string::npos) << head;
  EXPECT_EQ(head.find("Expect"), std::string::npos) << head;
}

TEST_F(CurlTransportTest, RedirectsAreFollowedByDefaultAndHandedBackOtherwise) {
  auto following = NewCurlTransport({});
  WireRequest request;
  request.method = "POST";
  request.url = server.url("http", "/old");
  request.body = "{}";
  // Following the 303 turns the POST into a GET of /echo/new, and the response reports that final
  // URL.
  auto followed = following->RoundTrip(request);
  ASSERT_TRUE(followed) << followed.error().message;
  EXPECT_EQ(followed->statusCode, 200);
  EXPECT_EQ(followed->url, server.url("http", "/echo/new"));
  EXPECT_EQ(json::Value::parse(followed->body)["method"], "GET");

  auto notFollowing = NewCurlTransport({.followRedirects = false});
  auto answer = notFollowing->RoundTrip(request);
  ASSERT_TRUE(answer) << answer.error().message;
  EXPECT_EQ(answer->statusCode, 303);
  // The status text keeps the code and its reason phrase, not the code alone.
  EXPECT_EQ(answer->status, "303 See Other");
  EXPECT_EQ(answer->body, R"({"task":{"id":"t1"}})");
  EXPECT_EQ(*Location(*answer), server.url("http", "/echo/new"));

  WireRequest loop;
  // No method is set, and the error text below starts with Get, the method used.
  loop.url = server.url("http", "/loop");
  auto looped = following->RoundTrip(loop);
  ASSERT_FALSE(looped);
  EXPECT_EQ(looped.error().message,
            "Get \"" + server.url("http", "/loop") + "\": stopped after 10 redirects");
}

TEST_F(CurlTransportTest, TransportsShareConnections) {
  auto first = NewCurlTransport({});
  // The two transports differ in their time limit, yet the test expects them to use the same
  // connection.
  auto second = NewCurlTransport({.timeout = std::chrono::seconds(30)});
  for (int i = 0; i < 3; ++i) send(*first, GetRequest(server.url("http", "/echo/a")));
  for (int i = 0; i < 2; ++i) send(*second, GetRequest(server.url("http", "/echo/b")));
  // Five requests through two transports come from a single client port.
  EXPECT_EQ(server.connections(), 1u);
}

TEST_F(CurlTransportTest, TimeLimitEndsAnExchangeThatTakesTooLong) {
  // `/slow` does not answer until `TearDown`, so the 200 ms limit always ends the exchange first.
  auto transport = NewCurlTransport({.timeout = std::chrono::milliseconds(200)});
  WireRequest request;
  request.url = server.url("http", "/slow");
  auto response = transport->RoundTrip(request);
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().message, "Get \"" + request.url + "\": time limit of 200ms exceeded");
  EXPECT_EQ(response.error().kind, Error::Kind::Transport);
}

TEST_F(CurlTransportTest, BodiesAreCappedAt64MiBWithAMessageNamingTheLimit) {
  // The limit is 64 × 1,048,576 = 67,108,864 bytes, and the default options apply it; a body of
  // one byte more is refused.
  const std::size_t limit = std::size_t{64} << 20;
  WireRequest over;
  over.url = server.url("http", "/bytes/" + std::to_string(limit + 1));
  auto refused = NewCurlTransport({})->RoundTrip(over);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            "Get \"" + over.url + "\": response body exceeds the limit of 64 MiB");
  // A body of exactly the limit is read whole.
  WireRequest exact;
  exact.url = server.url("http", "/bytes/" + std::to_string(1 << 20));
  // A cap of 1 MiB with a body of exactly 1,048,576 bytes is read whole, so the check fails only
  // above the cap.
  auto whole = NewCurlTransport({.maxBodyBytes = 1 << 20})->RoundTrip(exact);
  ASSERT_TRUE(whole) << whole.error().message;
  EXPECT_EQ(whole->body.size(), std::size_t{1} << 20);
}

TEST_F(CurlTransportTest, ABodyThatBreaksOffIsAnErrorReadingAFailureAnswer) {
  auto transport = NewCurlTransport({});
  // Non-owning, like `send`: the `unique_ptr` above keeps ownership of the transport.
  Client client(std::shared_ptr<Transport>(transport.get(), [](Transport*) {}));
  const std::string failing = server.url("http", "/broken/500");
  auto failure =
      client.Do(GetRequest(failing), nullptr, [](const json::Value&) -> Status { return {}; });
  ASSERT_FALSE(failure);
  EXPECT_EQ(failure.error().message,
            "Error reading response: transfer closed with 95 bytes remaining to read");
  EXPECT_EQ(failure.error().status, 500);

  // A success answer that breaks off stays the transport's error.
  const std::string succeeding = server.url("http", "/broken/200");
  json::Value body;
  // With status 200 the broken body is the transport's error, with the request prefix instead of
  // the reading label.
  auto success = client.Do(GetRequest(succeeding), Into(body));
  ASSERT_FALSE(success);
  EXPECT_EQ(success.error().message,
            "Get \"" + succeeding + "\": transfer closed with 95 bytes remaining to read");
}

TEST_F(CurlTransportTest, FailuresAreClearErrors) {
  auto transport = NewCurlTransport({});
  WireRequest huge;
  huge.url = server.url("http", "/huge");
  // The `/huge` body is 1 MiB plus one byte, so a cap of 1 MiB refuses it.
  auto tooLarge = NewCurlTransport({.maxBodyBytes = 1 << 20})->RoundTrip(huge);
  ASSERT_FALSE(tooLarge);
  EXPECT_EQ(tooLarge.error().message,
            "Get \"" + huge.url + "\": response body exceeds the limit of 1 MiB");
  EXPECT_EQ(TransportOptions{}.maxBodyBytes, std::size_t{64} << 20);

  // A port nobody listens on: bound, never listened on, closed again.
  int closedPort = 0;
  {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    closedPort = ntohs(address.sin_port);
    ::close(fd);
  }
  WireRequest refused;
  refused.url = "http://127.0.0.1:" + std::to_string(closedPort) + "/";
  auto noConnection = transport->RoundTrip(refused);
  ASSERT_FALSE(noConnection);
  // `rfind` at position 0 checks that the message starts with the request prefix; the rest of the
  // text comes from the connection failure.
  EXPECT_EQ(noConnection.error().message.rfind("Get \"" + refused.url + "\": ", 0), 0u);
  // Searching for "onnect" matches both "Connect" and "connect".
  EXPECT_NE(noConnection.error().message.find("onnect"), std::string::npos)
      << noConnection.error().message;

  WireRequest ftp;
  ftp.url = "ftp://127.0.0.1/x";
  // Only http and https are accepted; any other scheme is refused before any connection is made.
  EXPECT_EQ(transport->RoundTrip(ftp).error().message,
            "Get \"ftp://127.0.0.1/x\": unsupported protocol scheme \"ftp\"");

  WireRequest badMethod;
  // The method contains CR LF and would inject a request line, so it is refused; only the end of
  // the message is compared.
  badMethod.method = "GET / HTTP/1.0\r\nX:";
  badMethod.url = server.url("http", "/echo/x");
  std::string methodError = transport->RoundTrip(badMethod).error().message;
  const std::string expectedEnd = "\": net/http: invalid method \"GET / HTTP/1.0\r\nX:\"";
  ASSERT_GE(methodError.size(), expectedEnd.size());
  EXPECT_EQ(methodError.substr(methodError.size() - expectedEnd.size()), expectedEnd);
  WireRequest badName;
  badName.url = server.url("http", "/echo/x");
  // A space is not allowed in a header name.
  badName.header.Add("Bad Name", "v");
  EXPECT_EQ(transport->RoundTrip(badName).error().message,
            "Get \"" + badName.url + "\": net/http: invalid header field name \"Bad Name\"");

  WireRequest injected;
  injected.url = server.url("http", "/echo/x");
  // A value with CR LF would add a header line of its own, so it is refused.
  injected.header.Set("X-Note", "a\r\nEvil: 1");
  EXPECT_EQ(transport->RoundTrip(injected).error().message,
            "Get \"" + injected.url + "\": net/http: invalid header field value for \"X-Note\"");
}

// --- TLS ---

class TlsMaterial {
 public:
  TlsMaterial() {
    char pattern[] = "/tmp/kit-rest-tls-XXXXXX";
    dir_ = mkdtemp(pattern);
    std::ofstream(dir_ / "ext.cnf") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
    std::string d = dir_.string();
    std::string commands =
        "cd " + d +
        " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
        " -keyout ca.key -out ca.pem -days 2 -subj /CN=kit-rest-test-ca"
        " && openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
        " -keyout server.key -out server.csr -subj /CN=localhost"
        " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial"
        " -out server.pem -days 2 -extfile ext.cnf"
        " && mkdir cadir && cp ca.pem cadir/ && openssl rehash cadir";
    // All output is discarded and only the exit status is kept; `SetUp` asserts on `ok()`, so a
    // failed generation shows as a clear failure in every TLS test.
    ok_ = std::system(("(" + commands + ") >/dev/null 2>&1").c_str()) == 0;
  }
  ~TlsMaterial() { fs::remove_all(dir_); }
  bool ok() const { return ok_; }
  std::string path(const char* name) const { return (dir_ / name).string(); }

 private:
  fs::path dir_;
  bool ok_ = false;
};

class TlsTest : public ::testing::Test {
 protected:
  // The material is made once for the whole suite and deleted after its last test; each test still
  // gets its own server.
  static void SetUpTestSuite() { material = new TlsMaterial(); }
  static void TearDownTestSuite() { delete material; }
  void SetUp() override {
    ASSERT_TRUE(material->ok()) << "openssl could not make the test certificates";
    // The server uses the certificate signed by the test CA, which the system trust store does not
    // contain.
    server = std::make_unique<LoopbackServer>(std::make_unique<httplib::SSLServer>(
        material->path("server.pem").c_str(), material->path("server.key").c_str()));
    addEcho(**server);
    server->start();
  }

  Result<Response> get(const TransportOptions& options) {
    WireRequest request;
    request.url = server->url("https", "/echo/tls");
    // Each call makes a new transport with the given options.
    return NewCurlTransport(options)->RoundTrip(request);
  }

  static TlsMaterial* material;
  std::unique_ptr<LoopbackServer> server;
};
TlsMaterial* TlsTest::material = nullptr;

TEST_F(TlsTest, UnknownAuthorityIsRejectedWhileVerificationIsOn) {
  // Default options verify the certificate, and the test CA is not trusted by default.
  auto response = get({});
  ASSERT_FALSE(response);
  EXPECT_NE(response.error().message.find("SSL certificate problem"), std::string::npos)
      << response.error().message;
}

TEST_F(TlsTest, NoVerificationWhenSwitchedOff) {
  auto response = get({.verifyTls = false});
  ASSERT_TRUE(response) << response.error().message;
  EXPECT_EQ(response->statusCode, 200);
}

TEST_F(TlsTest, TrustStoreFromTheEnvironmentReplacesTheSystemStore) {
  struct Case {
    std::map<std::string, std::string, std::less<>> variables;
    bool trusted;
  };
  // Trust comes from the test CA through the file or the hashed directory. The system bundle
  // alone, or an empty file variable, does not trust the server, so these variables replace the
  // system store instead of adding to it.
  std::vector<Case> cases = {
      {{{"SSL_CERT_FILE", material->path("ca.pem")}}, true},
      {{{"SSL_CERT_DIR", material->path("cadir")}}, true},
      {{{"SSL_CERT_FILE", "/etc/ssl/certs/ca-certificates.crt"},
        {"SSL_CERT_DIR", material->path("cadir")}},
       true},
      {{{"SSL_CERT_FILE", "/etc/ssl/certs/ca-certificates.crt"}}, false},
      {{{"SSL_CERT_FILE", ""}}, false},
  };
  for (const auto& c : cases) {
    FakeEnvironment env;
    env.variables = c.variables;
    // `CurlTransports(env)` reads the variables from the fake environment rather than the
    // process's.
    auto response = CurlTransports(env)({})->RoundTrip(
        WireRequest{.method = "GET", .url = server->url("https", "/echo/tls")});
    // The message names only the first variable of the case.
    EXPECT_EQ(bool(response), c.trusted)
        << c.variables.begin()->first << "=" << c.variables.begin()->second << " "
        << (response ? "" : response.error().message);
  }
  // The `caFile` option also trusts the test CA without any environment variables.
  auto explicitFile = get({.caFile = material->path("ca.pem")});
  EXPECT_TRUE(explicitFile) << explicitFile.error().message;
}

TEST_F(TlsTest, VerifyingTransportsShareOneConnection) {
  auto first = NewCurlTransport({.caFile = material->path("ca.pem")});
  auto second = NewCurlTransport({.caFile = material->path("ca.pem")});
  WireRequest request{.method = "GET", .url = server->url("https", "/echo/a")};
  // Three requests alternate between two verifying transports with the same CA file, and the test
  // expects them to reuse one TLS connection.
  for (auto* transport : {first.get(), second.get(), first.get()}) {
    auto response = transport->RoundTrip(request);
    ASSERT_TRUE(response) << response.error().message;
  }
  EXPECT_EQ(server->connections(), 1u);
}

}  // namespace
}  // namespace kit::rest
