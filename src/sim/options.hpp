// Command-line settings of the simulator.
#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

namespace sim {

struct Options {
  int port = 0;  // 0 picks a free port
  bool tls = false;
  std::string certOut;
  std::size_t pageSize = 100;
  double taskSeconds = 3;
  int latencyMs = 0;
  std::size_t resources = 0;
  int pgPort = 0;
  std::string pgUser = "postgres";
  std::string pgDatabase = "postgres";
  int redisPort = 0;
  long tokenSeconds = 86400;
  bool verbose = false;
  bool help = false;
};

std::string Usage();
// Parses the arguments after the program name; returns the options or an error text.
std::variant<Options, std::string> ParseOptions(const std::vector<std::string>& args);

}  // namespace sim
