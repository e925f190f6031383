#include "sim/simulator.hpp"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <httplib.h>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "sim/certs.hpp"
#include "sim/data_service.hpp"
#include "sim/faults.hpp"
#include "sim/identity.hpp"
#include "sim/inventory.hpp"
#include "sim/world.hpp"

#ifndef QST_SIM_IAM_CLIENT_ID
// Client credentials required by the IAM token endpoint, replaceable at build time.
#define QST_SIM_IAM_CLIENT_ID "nc"
#endif
#ifndef QST_SIM_IAM_CLIENT_SECRET
#define QST_SIM_IAM_CLIENT_SECRET "nc"
#endif

namespace sim {

namespace {

// At most this many requests stay in the log; older ones are dropped from the front.
constexpr std::size_t kLogLimit = 2000;
// Each logged body is cut to its first 64 KiB.
constexpr std::size_t kLogBodyLimit = 64 * 1024;

enum class Service { None, Identity, Inventory, Data };

// Picks the owning service from the path alone, ignoring the method. It matches exactly
// identity/token or oauth/token, anything under v1/resource_instances, or anything under
// v4/norvale.
Service ServiceOf(const Call& call) {
  const auto& s = call.segments;
  if (s.size() == 2 &&
      ((s[0] == "identity" && s[1] == "token") || (s[0] == "oauth" && s[1] == "token")))
    return Service::Identity;
  if (s.size() >= 2 && s[0] == "v1" && s[1] == "resource_instances") return Service::Inventory;
  if (s.size() >= 2 && s[0] == "v4" && s[1] == "norvale") return Service::Data;
  return Service::None;
}

// An error answer in the shape of the service that owns the route.
Reply ErrorFor(const Call& call, int status, const std::string& message) {
  switch (ServiceOf(call)) {
    case Service::Inventory:
      return InventoryError(status, "injected_fault", message);
    case Service::Identity:
      // The IAM and CF endpoints share Service::Identity, so the first segment chooses between
      // their error shapes.
      if (call.segments[0] == "identity")
        return JsonReply(status, Json{{"errorCode", "SXNIM0500E"}, {"errorMessage", message}});
      return JsonReply(status, Json{{"error", "server_error"}, {"error_description", message}});
    default:
      return ServiceError(status, message);
  }
}

// Finds the server side of the connection to the given peer port and shuts it down,
// so the client sees the connection end without an answer.
bool ShutdownConnection(int serverPort, int peerPort) {
  // Walks this process's open descriptors through /proc/self/fd, which exists on Linux.
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return false;
  bool done = false;
  while (dirent* entry = readdir(dir)) {
    const int fd = std::atoi(entry->d_name);
    // Names that are not numbers, such as . and .., parse as 0 and are skipped along with the
    // standard streams.
    if (fd <= 2) continue;
    // Takes only IPv4 sockets whose local port is the server's and whose peer port matches. The
    // first match is shut down in both directions, not closed.
    sockaddr_in local{}, peer{};
    socklen_t len = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0 ||
        local.sin_family != AF_INET || ntohs(local.sin_port) != serverPort)
      continue;
    len = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0 ||
        ntohs(peer.sin_port) != peerPort)
      continue;
    ::shutdown(fd, SHUT_RDWR);
    done = true;
    break;
  }
  closedir(dir);
  return done;
}

}  // namespace

// Holds all simulator state. Member order matters, because members are initialized in declaration
// order: identity needs world's account id, and data needs authority's CA certificate.
struct Simulator::Impl {
  Options options;
  Clock baseClock;
  // Milliseconds added to baseClock by /_sim/clock. It is atomic because request threads read it
  // while a control request changes it.
  std::atomic<long long> offsetMs{0};
  Authority authority;
  World world;
  Identity identity;
  DataService data;
  FaultTable faults;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  int port = 0;
  std::string baseUrl;
  std::mutex logMu;
  std::deque<Json> log;
  // Keeps counting after old entries are dropped and is not reset when the log is cleared, so seq
  // numbers never repeat within a run.
  std::size_t logCount = 0;

  // A null clock falls back to the system clock. Identity and the data service get lambdas calling
  // Now(), so advancing offsetMs moves both to the same time. Those lambdas hold this, so the Impl
  // must stay where it was built, as the unique_ptr in Simulator keeps it. Task seconds become
  // whole milliseconds, for example 0.5 becomes 500.
  Impl(Options o, Clock c)
      : options(std::move(o)),
        baseClock(c ? std::move(c) : Clock([] { return std::chrono::system_clock::now(); })),
        authority(MakeAuthority()),
        world(WorldOptions{options.resources, options.pgPort, options.pgUser, options.pgDatabase,
                           options.redisPort}),
        identity(IdentitySettings{QST_SIM_IAM_CLIENT_ID, QST_SIM_IAM_CLIENT_SECRET, "cf", "",
                                  world.AccountId(), std::chrono::seconds(options.tokenSeconds)},
                 [this] { return Now(); }),
        data(
            world, [this] { return Now(); },
            std::chrono::milliseconds(static_cast<long long>(options.taskSeconds * 1000)),
            Base64Encode(authority.caPem)) {}

  TimePoint Now() const { return baseClock() + std::chrono::milliseconds(offsetMs.load()); }

  // Inventory accepts only IAM access tokens; the data service accepts CF tokens as well. A failed
  // check answers 401 in the service's own error shape before its handler runs. Paths that belong
  // to no service get a 404 in the data service's shape.
  Reply Dispatch(const Call& call) {
    switch (ServiceOf(call)) {
      case Service::Identity:
        return call.segments[0] == "identity" ? identity.HandleIamToken(call)
                                              : identity.HandleCfToken(call);
      case Service::Inventory: {
        const AuthResult auth = identity.Authorize(call, false);
        if (auth != AuthResult::Ok) return InventoryError(401, "not_authorized", AuthText(auth));
        return HandleInventory(world, call, options.pageSize);
      }
      case Service::Data: {
        const AuthResult auth = identity.Authorize(call, true);
        if (auth != AuthResult::Ok) return ServiceError(401, AuthText(auth));
        return data.Handle(call);
      }
      case Service::None:
        break;
    }
    return ServiceError(404, "No such resource: " + call.rawPath);
  }

  static std::string AuthText(AuthResult r) {
    switch (r) {
      case AuthResult::Missing:
        return "Unauthorized: an access token is required";
      case AuthResult::Expired:
        return "Unauthorized: the access token has expired";
      default:
        return "Unauthorized: the access token is not valid";
    }
  }

  // Leaves out the four address and port entries, which describe the connection rather than the
  // request, and collects repeated header names into one array. The sequence number is assigned
  // under the lock, so it follows the order in which entries enter the log.
  void Record(const Call& call) {
    Json headers = Json::object();
    for (const auto& [name, value] : call.headers) {
      if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
          name == "LOCAL_PORT")
        continue;
      headers[name].push_back(value);
    }
    Json entry{{"seq", 0},
               {"method", call.method},
               {"target", call.target},
               {"headers", headers},
               {"body", call.body.substr(0, kLogBodyLimit)}};
    std::lock_guard lock(logMu);
    entry["seq"] = ++logCount;
    log.push_back(std::move(entry));
    if (log.size() > kLogLimit) log.pop_front();
  }

  // Serve answers these routes before logging, latency and faults, so none of those apply here.
  // health, redirect-loop and requests answer any method.
  Reply Control(const Call& call) {
    const auto& s = call.segments;
    const std::string what = s.size() >= 2 ? s[1] : "";
    if (what == "health") return JsonReply(200, Json{{"status", "ok"}});
    if (what == "redirect-loop") {
      // Each hop adds one: /_sim/redirect-loop/5 redirects to /_sim/redirect-loop/6. A missing or
      // non-numeric count reads as 0, so the next hop is 1.
      long long n = s.size() >= 3 ? std::atoll(s[2].c_str()) : 0;
      Reply r{302, "", "application/json", {}};
      r.headers.emplace_back("Location", "/_sim/redirect-loop/" + std::to_string(n + 1));
      return r;
    }
    if (what == "world" && call.method == "GET") return JsonReply(200, WorldSummary());
    if (what == "issued" && call.method == "GET") {
      return JsonReply(200, Json{{"pairs", identity.IssuedPairs()}});
    }
    if (what == "faults") {
      if (call.method == "GET") {
        Json list = Json::array();
        for (const Fault& f : faults.List()) list.push_back(f.ToJson());
        return JsonReply(200, Json{{"faults", list}});
      }
      if (call.method == "DELETE") {
        faults.Clear();
        return JsonReply(200, Json{{"faults", Json::array()}});
      }
      if (call.method == "POST") {
        const Json fields = Json::parse(call.body, nullptr, false);
        if (fields.is_discarded()) return ServiceError(400, "The fault is not valid JSON");
        auto added = faults.Add(fields);
        if (auto* problem = std::get_if<std::string>(&added)) return ServiceError(400, *problem);
        return JsonReply(201, Json{{"fault", std::get<Fault>(added).ToJson()}});
      }
    }
    if (what == "requests") {
      std::lock_guard lock(logMu);
      // DELETE empties the log and answers an empty list. Only GET returns entries; other methods
      // get an empty list without clearing.
      if (call.method == "DELETE") log.clear();
      Json list = Json::array();
      if (call.method == "GET") {
        for (const Json& e : log) list.push_back(e);
      }
      return JsonReply(200, Json{{"requests", list}});
    }
    if (what == "clock" && call.method == "POST") {
      const Json body = Json::parse(call.body, nullptr, false);
      if (body.is_discarded() || !body.is_object() || !body.contains("advance_seconds") ||
          !body["advance_seconds"].is_number() || body["advance_seconds"].get<double>() < 0)
        return ServiceError(400, "Send {\"advance_seconds\": N} with N >= 0");
      // Fractional seconds are truncated to whole milliseconds, so 1.5 adds 1500 ms. The
      // validation above lets the clock move only forward.
      offsetMs += static_cast<long long>(body["advance_seconds"].get<double>() * 1000);
      return JsonReply(200, Json{{"now", FormatTime(Now(), true)}});
    }
    return ServiceError(404,
                        "Control routes: GET /_sim/health, GET /_sim/world, GET /_sim/issued, "
                        "GET|POST|DELETE /_sim/faults, GET|DELETE /_sim/requests, "
                        "POST /_sim/clock");
  }

  // Lists only the first BaseCount resources: those with a database type as deployments, the rest
  // as other instances. "resources" counts every record.
  Json WorldSummary() {
    Json groups = Json::array();
    for (const auto& g : world.ResourceGroups())
      groups.push_back(Json{{"id", g.id}, {"name", g.name}});
    // A linear lookup that returns an empty name for an unknown group id.
    auto groupName = [&](const std::string& id) {
      for (const auto& g : world.ResourceGroups()) {
        if (g.id == id) return g.name;
      }
      return std::string();
    };
    Json deployments = Json::array();
    Json others = Json::array();
    for (std::size_t i = 0; i < world.BaseCount(); ++i) {
      const ResourceEntry& r = world.Resources()[i];
      Json j{{"name", r.name},
             {"type", r.dbType.empty() ? r.serviceName : r.dbType},
             {"crn", r.crn},
             {"region", r.regionId},
             {"resource_group", groupName(r.groupId)}};
      (r.dbType.empty() ? others : deployments).push_back(j);
    }
    const std::string restarted = data.RestartedTaskId("demo-postgres");
    return Json{{"base_url", baseUrl},
                {"account_id", world.AccountId()},
                {"region", "us-south"},
                {"resource_groups", groups},
                {"tokens", Json{{"iam_access", identity.SeedAccess(TokenKind::IAM)},
                                {"iam_refresh", identity.SeedRefresh(TokenKind::IAM)},
                                {"cf_access", identity.SeedAccess(TokenKind::CF)},
                                {"cf_refresh", identity.SeedRefresh(TokenKind::CF)}}},
                {"resources", world.Resources().size()},
                {"deployments", deployments},
                {"other_instances", others},
                {"scenarios",
                 Json{{"restarted_task",
                       Json{{"deployment", "demo-postgres"}, {"id", restarted}, {"status", 303}}},
                      {"failing_deployment", "demo-broken"},
                      {"failing_inputs",
                       Json::array({"user name \"fail\" (deployment-user-create)",
                                    "allowlist description \"fail\" (deployment-whitelist-add)",
                                    "configuration key \"fail\" or value \"fail\"",
                                    "every change of demo-broken"})}}}};
  }

  // Copies a Reply into the response. A 204 with an empty body gets no content; every other answer
  // gets its body and content type, even when the body is empty.
  void Write(const Reply& reply, httplib::Response& res) {
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    if (!reply.body.empty() || reply.status != 204) res.set_content(reply.body, reply.contentType);
  }

  void ApplyFault(const Fault& f, const Call& call, const httplib::Request& req,
                  httplib::Response& res) {
    switch (f.action) {
      case FaultAction::Status:
        if (f.body) {
          // A fault with its own body sends it verbatim as JSON. Without one, the error takes the
          // shape of the service that owns the path.
          Write(Reply{f.status, *f.body, "application/json", {}}, res);
        } else {
          Write(ErrorFor(call, f.status, "Injected fault: status " + std::to_string(f.status)),
                res);
        }
        return;
      case FaultAction::Malformed:
        // Sends a 200 whose body is not valid JSON.
        Write(Reply{200,
                    "{\"injected\": \"malformed\", \"task\": {\"id\": <<<",
                    "application/json",
                    {}},
              res);
        return;
      case FaultAction::Truncate: {
        // The real handler runs first, so its effects on state, such as a spent refresh token,
        // still happen; only the delivery is cut.
        const Reply full = Dispatch(call);
        res.status = full.status;
        for (const auto& [name, value] : full.headers) res.set_header(name, value);
        auto body = std::make_shared<std::string>(full.body);
        // Announces the whole length, sends the first half, then drops the connection.
        res.set_content_provider(body->size(), full.contentType,
                                 [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                   // For example, a 10-byte body announces 10 bytes and writes
                                   // bytes 0 to 4; returning false then ends the stream short of
                                   // the announced length.
                                   const std::size_t half = body->size() / 2;
                                   if (offset < half)
                                     sink.write(body->data() + offset, half - offset);
                                   return false;
                                 });
        return;
      }
      case FaultAction::Close:
        // When no matching socket is found, a one-byte content provider that writes nothing and
        // returns false ends the response instead. Status 500 is set on either path.
        if (!ShutdownConnection(port, req.remote_port)) {
          res.set_content_provider(
              1, "application/json",
              [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
        }
        res.status = 500;
        return;
      case FaultAction::HugeBody: {
        res.status = f.status ? f.status : 200;
        // At least 16 bytes, so the 12-byte head, the closing quote and the brace fit. With 16 the
        // body is {"padding":"xx"}.
        const std::size_t total = std::max<std::size_t>(f.hugeBytes, 16);
        // {"padding":"xxxx...."} streamed without holding it in memory.
        res.set_content_provider(
            total, "application/json",
            [total](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
              static const std::string head = "{\"padding\":\"";
              static const std::string chunk(64 * 1024, 'x');
              std::string piece;
              // Each call covers at most 64 KiB from offset and chooses every byte by its
              // position, so any slice can be produced without the earlier ones.
              const std::size_t end = std::min(total, offset + std::min(length, chunk.size()));
              for (std::size_t i = offset; i < end; ++i) {
                if (i < head.size()) {
                  piece += head[i];
                } else if (i >= total - 2) {
                  piece += (i == total - 2) ? '"' : '}';
                } else {
                  piece += 'x';
                }
              }
              return sink.write(piece.data(), piece.size());
            });
        return;
      }
      case FaultAction::RedirectLoop:
        // Into a chain of redirects that never ends (see Control).
        res.status = f.status ? f.status : 302;
        // Points at hop 1, so each following hop goes through Control's redirect-loop route.
        res.set_header("Location", "/_sim/redirect-loop/1");
        res.set_content("", "application/json");
        return;
      case FaultAction::NoLocation303: {
        // Runs the real handler, removes every Location header regardless of case, and forces
        // status 303.
        Reply full = Dispatch(call);
        std::erase_if(full.headers,
                      [](const auto& h) { return EqualsIgnoreCase(h.first, "Location"); });
        full.status = 303;
        Write(full, res);
        return;
      }
      case FaultAction::None:
        Write(Dispatch(call), res);
        return;
    }
  }

  void Serve(const httplib::Request& req, httplib::Response& res) {
    std::vector<std::pair<std::string, std::string>> headers(req.headers.begin(),
                                                             req.headers.end());
    const Call call = MakeCall(req.method, req.target, std::move(headers), req.body);
    if (!call.segments.empty() && call.segments[0] == "_sim") {
      Write(Control(call), res);
      return;
    }
    Record(call);
    if (options.latencyMs > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(options.latencyMs));
    // A fault taken from the table replaces normal dispatch, and its own delay adds to the global
    // latency.
    if (auto fault = faults.Take(call)) {
      if (fault->delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
      ApplyFault(*fault, call, req, res);
    } else {
      Write(Dispatch(call), res);
    }
    if (options.verbose) {
      // Printed after the response is filled, so it shows a status set by a fault too.
      std::cerr << call.method << " " << call.target << " -> " << res.status << std::endl;
    }
  }
};

Simulator::Simulator(Options options, Clock clock)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(clock))) {}

// Stop returns at once when there is no server, so destroying a simulator that never started does
// nothing more.
Simulator::~Simulator() {
  Stop();
}

void Simulator::Start() {
  Impl& m = *impl_;
  // With SIGPIPE ignored, a write to a socket the peer has closed fails with an error instead of
  // ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  if (m.options.tls) {
    // With --tls the server uses the certificate and key made by MakeAuthority at construction. A
    // server the library reports as invalid makes Start throw.
    auto tls = std::make_unique<httplib::SSLServer>(m.authority.serverCert.get(),
                                                    m.authority.serverKey.get());
    if (!tls->is_valid()) throw std::runtime_error("cannot set up TLS");
    m.server = std::move(tls);
  } else {
    m.server = std::make_unique<httplib::Server>();
  }
  httplib::Server& s = *m.server;
  // The library's default shares the port (SO_REUSEPORT); a second simulator on the
  // same port must fail instead.
  s.set_socket_options([](int sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // Answers go out in more than one write; without this each small answer waits for
  // the peer's delayed acknowledgement.
  s.set_tcp_nodelay(true);
  // At most 32 worker threads handle requests at once.
  s.new_task_queue = [] { return new httplib::ThreadPool(32); };
  s.set_keep_alive_max_count(1000);
  s.set_keep_alive_timeout(5);
  // Bodies larger than 16 MiB (16 << 20 bytes) are refused by the server library.
  s.set_payload_max_length(16u << 20);
  const auto handler = [&m](const httplib::Request& req, httplib::Response& res) {
    m.Serve(req, res);
  };
  // A request without Content-Length and Transfer-Encoding has no body; the server
  // library would refuse such a POST or PATCH, so it is answered before routing.
  s.set_pre_routing_handler([&m](const httplib::Request& req, httplib::Response& res) {
    if (req.has_header("Content-Length") || req.has_header("Transfer-Encoding"))
      return httplib::Server::HandlerResponse::Unhandled;
    m.Serve(req, res);
    return httplib::Server::HandlerResponse::Handled;
  });
  // A pattern matching any path, so every request of these methods reaches Serve and routing is
  // left to ServiceOf.
  const std::string any = R"([\s\S]*)";
  s.Get(any, handler);
  s.Post(any, handler);
  s.Put(any, handler);
  s.Patch(any, handler);
  s.Delete(any, handler);
  s.Options(any, handler);
  // An exception escaping a handler becomes a 500 carrying its message in the data service's
  // {"errors": ...} shape. An exception not derived from std::exception keeps the text "internal
  // error".
  s.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "internal error";
        try {
          if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
          what = e.what();
        } catch (...) {
        }
        res.status = 500;
        res.set_content(Json{{"errors", "Simulator error: " + what}}.dump(), "application/json");
      });

  if (m.options.port == 0) {
    // Port 0 lets the system pick; bind_to_any_port returns the chosen port, or a negative value
    // on failure.
    m.port = s.bind_to_any_port("127.0.0.1");
  } else {
    // A fixed port is kept as given on success and becomes -1 otherwise.
    m.port = s.bind_to_port("127.0.0.1", m.options.port) ? m.options.port : -1;
  }
  if (m.port <= 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(m.options.port));
  }
  m.baseUrl =
      std::string(m.options.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m.port);
  // The accept loop runs on its own thread over the already bound socket.
  m.thread = std::thread([&s] { s.listen_after_bind(); });
  // A stop() that comes before the server loop has started would be lost and the
  // loop would then run for ever, so Start returns only once it is running.
  for (int waited = 0; !s.is_running() && waited < 5000; ++waited) {
    // Waits up to about 5000 ms in 1 ms steps; if the loop still is not running, Start returns
    // anyway.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Does nothing when no server was made. Otherwise it stops the loop and joins its thread; a second
// call only repeats stop, since the thread is no longer joinable.
void Simulator::Stop() {
  if (!impl_ || !impl_->server) return;
  impl_->server->stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

int Simulator::Port() const {
  return impl_->port;
}
std::string Simulator::BaseUrl() const {
  return impl_->baseUrl;
}
// Available before Start, since the authority is made in the constructor.
const std::string& Simulator::CaPem() const {
  return impl_->authority.caPem;
}

}  // namespace sim
