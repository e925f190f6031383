#include "sim/certs.hpp"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace sim {

namespace {

std::unique_ptr<EVP_PKEY, PKeyFree> NewKey() {
  std::unique_ptr<EVP_PKEY, PKeyFree> key(EVP_EC_gen("P-256"));
  if (!key) throw std::runtime_error("cannot generate a key");
  return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The issuer goes into the context so that extensions derived from it, such as the server's
  // "keyid" authority key identifier, can read the issuer's subject key identifier.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) throw std::runtime_error("cannot build a certificate extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

std::unique_ptr<X509, X509Free> NewCert(EVP_PKEY* key, const char* commonName) {
  std::unique_ptr<X509, X509Free> cert(X509_new());
  // Version value 2 means X.509 version 3, which the extensions added later require.
  X509_set_version(cert.get(), 2);
  BIGNUM* serial = BN_new();
  BN_rand(serial, 64, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
  BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert.get()));
  BN_free(serial);
  // The certificate is valid from an hour before now, so a peer whose clock runs slightly behind
  // still accepts it. It stays valid for five 365-day years.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 365 * 5);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("Quillstone Simulator"), -1, -1,
                             0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  // The issuer name is left unset here; MakeAuthority sets it before signing.
  return cert;
}

std::string Pem(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  const long len = BIO_get_mem_data(bio, &data);
  // data points into the BIO's own buffer, so it is copied before BIO_free releases it.
  std::string out(data, static_cast<std::size_t>(len));
  BIO_free(bio);
  return out;
}

}  // namespace

Authority MakeAuthority() {
  Authority a;
  a.caKey = NewKey();
  a.caCert = NewCert(a.caKey.get(), "Quillstone Simulator Root CA");
  // Issuer equals subject: the CA certificate is self-signed with its own key below.
  X509_set_issuer_name(a.caCert.get(), X509_get_subject_name(a.caCert.get()));
  AddExtension(a.caCert.get(), a.caCert.get(), NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(a.caCert.get(), a.caCert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  // This must come before the server's authority key identifier, which is taken from this
  // identifier through the issuer context.
  AddExtension(a.caCert.get(), a.caCert.get(), NID_subject_key_identifier, "hash");
  // Signing comes after every field and extension, since any later change would not be covered by
  // the signature.
  if (X509_sign(a.caCert.get(), a.caKey.get(), EVP_sha256()) == 0)
    throw std::runtime_error("cannot sign the CA certificate");

  a.serverKey = NewKey();
  a.serverCert = NewCert(a.serverKey.get(), "127.0.0.1");
  X509_set_issuer_name(a.serverCert.get(), X509_get_subject_name(a.caCert.get()));
  AddExtension(a.serverCert.get(), a.caCert.get(), NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(a.serverCert.get(), a.caCert.get(), NID_key_usage,
               "critical,digitalSignature,keyEncipherment");
  AddExtension(a.serverCert.get(), a.caCert.get(), NID_ext_key_usage, "serverAuth");
  AddExtension(a.serverCert.get(), a.caCert.get(), NID_subject_alt_name,
               "IP:127.0.0.1,DNS:localhost");
  AddExtension(a.serverCert.get(), a.caCert.get(), NID_authority_key_identifier, "keyid");
  // The server certificate is signed with the CA key, not its own key, so it verifies against
  // caPem.
  if (X509_sign(a.serverCert.get(), a.caKey.get(), EVP_sha256()) == 0)
    throw std::runtime_error("cannot sign the server certificate");

  a.caPem = Pem(a.caCert.get());
  a.serverPem = Pem(a.serverCert.get());
  return a;
}

}  // namespace sim
