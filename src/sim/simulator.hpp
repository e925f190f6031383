// The simulator: one loopback HTTP(S) server for the identity, inventory and data
// services, plus control routes under /_sim for tests.
#pragma once

#include <memory>
#include <string>

#include "sim/options.hpp"
#include "sim/util.hpp"

namespace sim {

class Simulator {
 public:
  // `clock` replaces the system clock (tests move time forward themselves).
  explicit Simulator(Options options, Clock clock = nullptr);
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Binds 127.0.0.1 and starts serving on a thread of its own; throws
  // std::runtime_error when the port cannot be bound.
  void Start();
  // Stops serving and waits for the server thread; safe to call more than once.
  void Stop();

  int Port() const;
  std::string BaseUrl() const;
  // The CA certificate (PEM) behind the HTTPS certificate and the deployments' CA.
  const std::string& CaPem() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sim
