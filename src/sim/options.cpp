/*
 * Turns the command line into an Options value. ParseOptions keeps a table from each valued flag
 * to a setter that checks the text and writes one field of a local Options. The switches --tls,
 * --verbose, --help and -h are handled separately. Arguments are read left to right, a later flag
 * overrides an earlier one, and the first problem ends parsing with an error text returned in
 * place of the options.
 */
#include "sim/options.hpp"

#include <charconv>
#include <functional>
#include <map>
#include <optional>
#include <type_traits>

namespace sim {

std::string Usage() {
  return R"(Usage: quillstone-sim [flags]

Simulates the identity, inventory and data services on one loopback port and prints
its base URL on the first line of standard output.

  --port N            port to listen on (0, the default, picks a free one)
  --tls               serve HTTPS with a certificate signed by a CA made at start-up
  --cert-out FILE     write that CA certificate (PEM) to FILE, for SSL_CERT_FILE
  --page-size N       inventory records per page (default 100)
  --task-seconds S    how long a change task runs (default 3; 0 ends it at the next look)
  --latency-ms N      delay before every service answer (default 0)
  --resources N       make the targeted resource group hold N database and messaging
                      instances (default: the base world only)
  --pg-port N         point demo-postgres at a PostgreSQL server on 127.0.0.1:N
  --pg-user NAME      its administrator user (default postgres)
  --pg-database NAME  its database (default postgres)
  --redis-port N      point demo-redis at a Redis server on 127.0.0.1:N (user "default")
  --token-seconds N   lifetime of issued access tokens (default 86400)
  --verbose           log every request on standard error
  --help              show this text
)";
}

namespace {

template <typename T>
bool ParseNumber(const std::string& text, T& out) {
  // Serves both integers and doubles through std::from_chars. The whole text must be consumed, so
  // " 5", "5x" and "" are refused, as is a value outside T's range.
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return !text.empty() && ec == std::errc() && ptr == end;
}

}  // namespace

std::variant<Options, std::string> ParseOptions(const std::vector<std::string>& args) {
  Options o;
  using Setter = std::function<std::string(const std::string&)>;
  // Builds a setter for a numeric field. The text is read as long long, checked against [min, max]
  // inclusive, then cast to the field's own type. For example, "--port 70000" fails with "--port
  // must be an integer from 0 to 65535 (got '70000')".
  auto integer = [](auto& field, long long min, long long max) -> Setter {
    return [&field, min, max](const std::string& v) -> std::string {
      long long n = 0;
      if (!ParseNumber(v, n) || n < min || n > max)
        return "must be an integer from " + std::to_string(min) + " to " + std::to_string(max);
      field = static_cast<std::remove_reference_t<decltype(field)>>(n);
      return "";
    };
  };
  // A text setter that refuses only the empty string.
  auto text = [](std::string& field) -> Setter {
    return [&field](const std::string& v) -> std::string {
      if (v.empty()) return "must not be empty";
      field = v;
      return "";
    };
  };
  const std::map<std::string, Setter> valued = {
      {"--port", integer(o.port, 0, 65535)},
      {"--cert-out", text(o.certOut)},
      {"--page-size", integer(o.pageSize, 1, 100000)},
      {"--task-seconds",
       [&o](const std::string& v) -> std::string {
         double d = 0;
         // Fractions are accepted here, for example 0.5 for half a second, which is why this flag
         // has its own setter.
         if (!ParseNumber(v, d) || d < 0 || d > 86400) return "must be a number from 0 to 86400";
         o.taskSeconds = d;
         return "";
       }},
      {"--latency-ms", integer(o.latencyMs, 0, 600000)},
      {"--resources", integer(o.resources, 0, 10000000)},
      {"--pg-port", integer(o.pgPort, 1, 65535)},
      {"--pg-user", text(o.pgUser)},
      {"--pg-database", text(o.pgDatabase)},
      {"--redis-port", integer(o.redisPort, 1, 65535)},
      {"--token-seconds", integer(o.tokenSeconds, 1, 10L * 365 * 86400)},
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string flag = args[i];
    std::optional<std::string> value;
    // Only an argument starting with "--" is split, and only at its first '='. So "--pg-user=a=b"
    // sets "a=b", while "-h=1" stays whole and is an unknown flag.
    if (const std::size_t eq = flag.find('=');
        flag.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = flag.substr(eq + 1);
      flag = flag.substr(0, eq);
    }
    if (flag == "--tls" || flag == "--verbose" || flag == "--help" || flag == "-h") {
      // A switch given as "--tls=1" is an error rather than being ignored.
      if (value) return flag + " takes no value";
      if (flag == "--tls") o.tls = true;
      if (flag == "--verbose") o.verbose = true;
      // --help does not stop parsing, so a bad flag after it still returns an error.
      if (flag == "--help" || flag == "-h") o.help = true;
      continue;
    }
    auto it = valued.find(flag);
    if (it == valued.end()) return "unknown flag " + args[i];
    if (!value) {
      if (i + 1 >= args.size()) return flag + " needs a value";
      // The next argument is taken verbatim even when it looks like a flag: "--cert-out --tls"
      // writes to a file named --tls.
      value = args[++i];
    }
    if (std::string problem = it->second(*value); !problem.empty())
      return flag + " " + problem + " (got '" + *value + "')";
  }
  return o;
}

}  // namespace sim
