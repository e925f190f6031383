// Renders a table of N rows (three columns shaped like the deployments list) through
// kit::terminal's table into /dev/null, R times, and prints the timings as JSON:
//   render_table [ROWS [REPEATS]]  -> {"rows":N,"repeats":R,"median_ms":..,"min_ms":..,"max_ms":..}
// Each repetition times adding every row and printing the table.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "kit/terminal/table.hpp"

int main(int argc, char** argv) {
  const long rows = argc > 1 ? std::atol(argv[1]) : 10000;
  const long repeats = argc > 2 ? std::atol(argv[2]) : 21;
  if (rows <= 0 || repeats <= 0) {
    std::fprintf(stderr, "usage: render_table [ROWS [REPEATS]]\n");
    return 2;
  }
  static const char* const kLocations[] = {"us-south", "eu-de", "jp-tok", "eu-gb", "au-syd"};
  std::vector<std::vector<std::string>> data;
  data.reserve(static_cast<std::size_t>(rows));
  for (long i = 0; i < rows; ++i) {
    data.push_back({"bench-postgres-" + std::to_string(i), kLocations[i % 5],
                    i % 7 == 0 ? "provisioning" : "active"});
  }
  std::ofstream sink("/dev/null");
  std::vector<double> ms;
  for (long r = 0; r < repeats; ++r) {
    const auto start = std::chrono::steady_clock::now();
    auto table = kit::terminal::NewTable(sink, {"Name", "Location", "State"});
    for (const auto& row : data) table->Add(row);
    table->Print();
    sink.flush();
    const auto end = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(ms.begin(), ms.end());
  const double median =
      ms.size() % 2 ? ms[ms.size() / 2] : (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
  std::printf("{\"rows\":%ld,\"repeats\":%ld,\"median_ms\":%.3f,\"min_ms\":%.3f,\"max_ms\":%.3f}\n",
              rows, repeats, median, ms.front(), ms.back());
  return 0;
}
