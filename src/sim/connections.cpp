/*
 * Builds the connection record for one user of a simulated deployment. ComposeConnection gathers
 * the user, password, certificate path and CA data into Parts. It then chooses, by database type,
 * which connection-string entries Uri writes and which client command line Cli writes. Without
 * template values, the password and certificate root are written as the placeholders $PASSWORD and
 * $CERTIFICATE_ROOT. TLS settings follow the deployment's local flag for PostgreSQL and Redis, and
 * for MongoDB's tls option. The other types are always written in HTTPS or TLS form.
 */
#include "sim/connections.hpp"

#include <vector>

#include "sim/util.hpp"

namespace sim {

namespace {

struct Parts {
  std::string user, password, certPath;
  Json certificate;
  Json authentication;
  bool templated;  // the password is a placeholder
};

std::string Userinfo(const Parts& p) {
  // A placeholder password is written unencoded; a real one goes through UserinfoEncode like the
  // user name.
  const std::string pw = p.templated ? p.password : UserinfoEncode(p.password);
  return UserinfoEncode(p.user) + ":" + pw + "@";
}

std::string HostList(const std::vector<Host>& hosts) {
  std::string out;
  for (const Host& h : hosts) {
    if (!out.empty()) out += ",";
    // Produces host:port pairs joined by commas, e.g. db1:5432,db2:5432, for multi-host URIs.
    out += h.hostname + ":" + std::to_string(h.port);
  }
  return out;
}

Json HostsJson(const std::vector<Host>& hosts) {
  Json out = Json::array();
  for (const Host& h : hosts) out.push_back(Json{{"hostname", h.hostname}, {"port", h.port}});
  return out;
}

Json Uri(const Parts& p, const std::string& scheme, const std::vector<Host>& hosts,
         const std::string& path, const Json& query, bool withCert) {
  std::string composed = scheme + "://" + Userinfo(p) + HostList(hosts) + path;
  std::string q;
  for (const auto& [key, value] : query.items()) {
    q += (q.empty() ? "?" : "&") + key + "=" + value.get<std::string>();
  }
  Json j{{"type", "uri"},
         {"composed", Json::array({composed + q})},
         {"scheme", scheme},
         {"hosts", HostsJson(hosts)},
         {"path", path},
         {"query_options", query},
         {"authentication", p.authentication}};
  // Every call in this file passes true, so the CA certificate data accompanies each entry.
  if (withCert) j["certificate"] = p.certificate;
  return j;
}

std::string CommandLine(const Json& env, const std::string& bin, const Json& args) {
  std::string out;
  // Environment assignments prefix the command, as in PGPASSWORD=... psql ..., with each value
  // passed through ShellQuote.
  for (const auto& [key, value] : env.items())
    out += key + "=" + ShellQuote(value.get<std::string>()) + " ";
  out += bin;
  for (const auto& a : args) out += " " + ShellQuote(a.get<std::string>());
  return out;
}

Json Cli(const Parts& p, const std::string& bin, Json env, Json args, bool withCert) {
  Json j{{"type", "cli"},
         {"composed", Json::array({CommandLine(env, bin, args)})},
         {"environment", env},
         {"bin", bin},
         {"arguments", Json::array({args})}};
  if (withCert) j["certificate"] = p.certificate;
  return j;
}

}  // namespace

Json ComposeConnection(const DeploymentState& d, const std::string& user,
                       const std::optional<TemplateValues>& values, const std::string& caBase64) {
  Parts p;
  p.user = user;
  // templated is set only when no values were posted; posted values are used as given, even when
  // empty.
  p.templated = !values;
  p.password = values ? values->password : "$PASSWORD";
  const std::string certName = d.guid;
  p.certPath = values ? JoinPath(values->certificateRoot, certName)
                      : JoinPath("$CERTIFICATE_ROOT", certName);
  p.certificate = Json{{"name", certName}, {"certificate_base64", caBase64}};
  p.authentication = Json{{"method", "direct"}, {"username", user}, {"password", p.password}};
  const bool tls = !d.local;
  // At least one host is expected. The command lines reach only the first host, while the URIs
  // list all of them.
  const Host& h = d.hosts.front();
  const std::string port = std::to_string(h.port);
  Json c = Json::object();

  if (d.type == "postgresql") {
    // verify-full makes the client check the server certificate and name against the CA, while
    // prefer does not require TLS at all.
    const std::string sslmode = tls ? "verify-full" : "prefer";
    Json pg = Uri(p, "postgres", d.hosts, "/" + d.database, Json{{"sslmode", sslmode}}, true);
    pg["database"] = d.database;
    c["postgres"] = pg;
    Json env{{"PGPASSWORD", p.password}};
    if (tls) env["PGSSLROOTCERT"] = p.certPath;
    const std::string conninfo = "host=" + h.hostname + " port=" + port + " dbname=" + d.database +
                                 " user=" + user + " sslmode=" + sslmode;
    c["cli"] = Cli(p, "psql", env, Json::array({conninfo}), true);
  } else if (d.type == "redis") {
    Json rediss = Uri(p, tls ? "rediss" : "redis", d.hosts, "/0", Json::object(), true);
    // The database number is added after Uri as a number, not as a query option.
    rediss["database"] = 0;
    c["rediss"] = rediss;
    Json args = Json::array({"-h", h.hostname, "-p", port, "--user", user});
    if (tls) {
      args.push_back("--tls");
      args.push_back("--cacert");
      args.push_back(p.certPath);
    }
    c["cli"] = Cli(p, "redis-cli", Json{{"REDISCLI_AUTH", p.password}}, args, true);
  } else if (d.type == "mongodb") {
    Json query{{"authSource", "admin"}, {"replicaSet", "replset"}, {"tls", tls ? "true" : "false"}};
    c["mongodb"] = Uri(p, "mongodb", d.hosts, "/admin", query, true);
    Json args = Json::array();
    // TLS options go ahead of the credentials. The final argument is a URI without userinfo,
    // because the credentials are passed as --username and --password instead.
    if (tls) args = Json::array({"--tls", "--tlsCAFile", p.certPath});
    for (const char* a : {"--username", user.c_str(), "--password", p.password.c_str(),
                          "--authenticationDatabase", "admin"})
      args.push_back(a);
    args.push_back("mongodb://" + HostList(d.hosts) + "/admin?replicaSet=replset");
    c["cli"] = Cli(p, "mongosh", Json::object(), args, true);
  } else if (d.type == "etcd") {
    c["grpc"] = Uri(p, "https", d.hosts, "", Json::object(), true);
    // etcd is reached over HTTPS with the CA file whatever the local flag says.
    Json env{{"ETCDCTL_API", "3"}, {"ETCDCTL_USER", user + ":" + p.password}};
    Json args = Json::array({"--endpoints=https://" + HostList(d.hosts), "--cacert=" + p.certPath});
    c["cli"] = Cli(p, "etcdctl", env, args, true);
  } else if (d.type == "rabbitmq") {
    c["amqps"] = Uri(p, "amqps", d.hosts, "/", Json::object(), true);
    std::vector<Host> management = d.hosts;
    // Management entries use each host's port plus one, so port 30000 becomes 30001.
    for (Host& m : management) m.port += 1;
    c["https"] = Uri(p, "https", management, "", Json::object(), true);
    const std::string mport = std::to_string(management.front().port);
    Json args = Json::array({"--host=" + h.hostname, "--port=" + mport, "--ssl",
                             "--ssl-ca-cert-file=" + p.certPath, "--username=" + user,
                             "--password=" + p.password});
    c["cli"] = Cli(p, "rabbitmqadmin", Json::object(), args, true);
  } else {
    // Elasticsearch, and types this service version does not describe: HTTPS only.
    c["https"] = Uri(p, "https", d.hosts, "", Json::object(), true);
    Json args = Json::array({"-u", user + ":" + p.password, "--cacert", p.certPath,
                             "https://" + h.hostname + ":" + port});
    c["cli"] = Cli(p, "curl", Json::object(), args, true);
    // Types other than elasticsearch also get an empty unknown object next to the HTTPS fallback.
    if (d.type != "elasticsearch") c["unknown"] = Json::object();
  }
  return Json{{"connection", c}};
}

}  // namespace sim
