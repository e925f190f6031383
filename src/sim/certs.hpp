// A throw-away certificate authority made at start-up: it signs the simulator's own
// TLS certificate and stands in as the CA of every simulated deployment.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

namespace sim {

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
struct PKeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

struct Authority {
  std::unique_ptr<EVP_PKEY, PKeyFree> caKey;
  std::unique_ptr<X509, X509Free> caCert;
  std::unique_ptr<EVP_PKEY, PKeyFree> serverKey;
  std::unique_ptr<X509, X509Free> serverCert;  // for 127.0.0.1 and localhost
  std::string caPem;
  std::string serverPem;
};

// Creates the CA and the server certificate; throws std::runtime_error on failure.
Authority MakeAuthority();

}  // namespace sim
