// The service's certificate: a pair that cannot serve stops the start with the reason, and the
// local certificate tools/make_certs.sh makes is good for every name of this machine's loopback.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>

#include "tests/service/https_client.h"
#include "tests/service/service_process.h"

namespace service_test {
namespace {

constexpr long kDay = 24 * 60 * 60;

void WriteKey(EVP_PKEY* key, const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr), 1);
  std::fclose(file);
}

// A certificate for 127.0.0.1 signed by its own `key`, valid from `fromDays` to `toDays` after
// now (negative: in the past).
void WriteCertificate(EVP_PKEY* key, long fromDays, long toDays, const std::string& path) {
  X509* certificate = X509_new();
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
  X509_gmtime_adj(X509_getm_notBefore(certificate), fromDays * kDay);
  X509_gmtime_adj(X509_getm_notAfter(certificate), toDays * kDay);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(certificate, name);
  X509_set_pubkey(certificate, key);
  EXPECT_GT(X509_sign(certificate, key, EVP_sha256()), 0);
  FILE* file = std::fopen(path.c_str(), "w");
  EXPECT_NE(file, nullptr);
  if (file) {
    EXPECT_EQ(PEM_write_X509(file, certificate), 1);
    std::fclose(file);
  }
  X509_free(certificate);
}

TEST(ServiceCertificateTest, APairThatCannotServeStopsTheStartWithTheReason) {
  TempDir dir;
  const std::string path = dir.path() + "/";
  EVP_PKEY* rsa = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t{2048});
  EVP_PKEY* ec = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
  ASSERT_TRUE(rsa && ec);
  WriteKey(rsa, path + "rsa.key");
  WriteKey(ec, path + "ec.key");
  WriteCertificate(ec, -2, -1, path + "expired.pem");
  WriteCertificate(ec, 1, 2, path + "future.pem");
  EVP_PKEY_free(rsa);
  EVP_PKEY_free(ec);

  const std::string server = TestTlsDir() + "/server.pem";
  struct Case {
    std::string certificate;
    std::string key;
    std::string reason;
  };
  const Case cases[] = {
      // The test certificate's key is an EC key: a key of another type, and another EC key.
      {server, path + "rsa.key", "key " + path + "rsa.key is not the key of certificate " + server},
      {server, path + "ec.key", "key " + path + "ec.key is not the key of certificate " + server},
      {path + "expired.pem", path + "ec.key", "certificate " + path + "expired.pem expired on "},
      {path + "future.pem", path + "ec.key",
       "certificate " + path + "future.pem is not valid before "},
  };
  for (const Case& test : cases) {
    const CommandResult result =
        RunStepService({"serve", "--listen", "127.0.0.1:0", "--cert", test.certificate, "--key",
                        test.key, "--db", path + "steps.db"});
    EXPECT_EQ(result.exitCode, 1) << test.reason;
    EXPECT_EQ(result.err.rfind("step-service: " + test.reason, 0), 0u) << result.err;
    EXPECT_EQ(result.err.find("listening"), std::string::npos) << result.err;
  }
}

TEST(ServiceCertificateTest, TheLocalCertificateCoversEveryLoopbackName) {
  TempDir dir;
  const std::string tls = dir.path() + "/tls";
  ASSERT_EQ(std::system(("'" MAKE_CERTS_SCRIPT "' '" + tls + "'").c_str()), 0);
  struct Case {
    std::string listen;
    std::string address;
    std::string name;  // what the client expects the certificate to name
  };
  const Case cases[] = {
      {"[::1]:0", "::1", "::1"},
      {"127.0.0.1:0", "127.0.0.1", "127.0.0.1"},
      {"127.0.0.1:0", "127.0.0.1", "localhost"},
  };
  for (const Case& test : cases) {
    RunningService service(dir.path() + "/steps.db", {}, tls, test.listen);
    TlsConnection connection(tls + "/ca.pem");
    EXPECT_TRUE(connection.Open(service.port(), test.address, test.name)) << test.name;
  }
}

}  // namespace
}  // namespace service_test
