// The system's authorities are curl's default; ours are added to the verification store of each
// TLS context, since CURLOPT_CAINFO would replace the system's instead. The context's verify
// callback only looks: it hands OpenSSL's own verdict back unchanged.
#include "platform/wininet/linux/tls_trust.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/wininet/linux/curl_library.h"
#include "platform/wininet/linux/trusted_authority_file.h"
#include "platform/wininet/wininet_testing.h"

namespace {

std::mutex trustMutex;
std::optional<std::string> servicePem;  // nullopt: the build-time file
std::vector<std::string> testFiles;

struct Authorities {
  std::optional<std::string> pem;  // the service's own, when set
  std::vector<std::string> files;  // the build-time file (unless pem is set), then the tests'
};

Authorities CurrentAuthorities() {
  Authorities authorities;
  std::lock_guard lock(trustMutex);
  authorities.pem = servicePem;
  std::string buildTime = TrustedAuthorityFile();
  if (!servicePem && !buildTime.empty()) authorities.files.push_back(buildTime);
  authorities.files.insert(authorities.files.end(), testFiles.begin(), testFiles.end());
  return authorities;
}

struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};

void AddPemCertificates(X509_STORE* store, const std::string& pem) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return;
  while (X509* certificate = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    X509_STORE_add_cert(store, certificate);
    X509_free(certificate);
  }
}

// Where a TLS context keeps the record it writes the server's certificate to.
int SeenIndex() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

std::string SubjectOf(X509* certificate) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  if (!bio) return {};
  // RFC 2253's order and escapes, but UTF-8 kept as it is and ", " between the parts.
  constexpr unsigned long kFlags =
      (XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB & ~XN_FLAG_SEP_MASK) | XN_FLAG_SEP_CPLUS_SPC;
  X509_NAME_print_ex(bio.get(), X509_get_subject_name(certificate), 0, kFlags);
  char* data = nullptr;
  long size = BIO_get_mem_data(bio.get(), &data);
  return GbkFromUtf8(std::string(data, size > 0 ? size : 0));
}

std::string Sha256Of(X509* certificate) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!X509_digest(certificate, EVP_sha256(), digest, &length)) return {};
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    char pair[4];
    std::snprintf(pair, sizeof pair, i == 0 ? "%02X" : ":%02X", digest[i]);
    hex += pair;
  }
  return hex;
}

int NoteServerCertificate(int preverifyOk, X509_STORE_CTX* store) {
  auto* ssl =
      static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  auto* seen =
      ssl ? static_cast<ServerCertificate*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), SeenIndex()))
          : nullptr;
  // The end certificate, whichever link of the chain is being looked at.
  X509* end = X509_STORE_CTX_get0_cert(store);
  if (seen && end) {
    seen->subject = SubjectOf(end);
    seen->sha256 = Sha256Of(end);
  }
  return preverifyOk;
}

CURLcode PrepareContext(CURL*, void* sslContext, void* seen) {
  auto* context = static_cast<SSL_CTX*>(sslContext);
  X509_STORE* store = SSL_CTX_get_cert_store(context);
  const Authorities authorities = CurrentAuthorities();
  if (authorities.pem) AddPemCertificates(store, *authorities.pem);
  for (const std::string& file : authorities.files) {
    // A missing or unreadable file adds nothing; verification then fails as it should.
    X509_STORE_load_file(store, file.c_str());
  }
  SSL_CTX_set_ex_data(context, SeenIndex(), seen);
  SSL_CTX_set_verify(context, SSL_CTX_get_verify_mode(context), NoteServerCertificate);
  return CURLE_OK;
}

}  // namespace

void ApplyTrustedAuthorities(CURL* easy, ServerCertificate* seen) {
  Curl()->easySetopt(easy, CURLOPT_SSL_CTX_FUNCTION, PrepareContext);
  Curl()->easySetopt(easy, CURLOPT_SSL_CTX_DATA, seen);
}

void TrustServiceAuthority(const std::optional<std::string>& pem) {
  std::lock_guard lock(trustMutex);
  servicePem = pem;
}

void SetWininetTestSettings(const WininetTestSettings& settings) {
  std::lock_guard lock(trustMutex);
  testFiles = settings.authorityFiles;
}
