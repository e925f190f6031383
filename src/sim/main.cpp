// quillstone-sim: a local stand-in for the platform's identity, inventory and
// Quillstone data services.
#include <pthread.h>

#include <csignal>
#include <fstream>
#include <iostream>
#include <variant>

#include "sim/options.hpp"
#include "sim/simulator.hpp"

int main(int argc, char** argv) {
  // An unparsable command line prints the problem and the usage to standard error and exits with
  // status 2.
  auto parsed = sim::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (auto* problem = std::get_if<std::string>(&parsed)) {
    std::cerr << "quillstone-sim: " << *problem << "\n\n" << sim::Usage();
    return 2;
  }
  const sim::Options options = std::get<sim::Options>(parsed);
  if (options.help) {
    std::cout << sim::Usage();
    return 0;
  }

  // The server threads inherit this mask; only the waiting thread below takes the signals.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Blocked before Start so that every thread it creates inherits the mask, and SIGINT or SIGTERM
  // stays pending for sigwait.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  try {
    sim::Simulator simulator(options);
    simulator.Start();
    // The certificate file is written before the base URL is printed, so a reader waiting for that
    // first line can open the file at once. A failed write exits with 1.
    if (!options.certOut.empty()) {
      std::ofstream out(options.certOut, std::ios::binary | std::ios::trunc);
      out << simulator.CaPem();
      if (!out.flush()) {
        std::cerr << "quillstone-sim: cannot write " << options.certOut << "\n";
        return 1;
      }
    }
    std::cout << simulator.BaseUrl() << std::endl;
    int signal = 0;
    // Blocks until SIGINT or SIGTERM, then stops the server and exits with 0.
    sigwait(&stopSignals, &signal);
    simulator.Stop();
  } catch (const std::exception& e) {
    std::cerr << "quillstone-sim: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
