// The system's authorities are curl's default; the extra files are added to the verification
// store of each TLS context, since CURLOPT_CAINFO would replace the system's instead.
#include "platform/wininet/linux/tls_trust.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/wininet/linux/curl_library.h"
#include "platform/wininet/linux/trusted_authority_file.h"
#include "platform/wininet/wininet_testing.h"

namespace {

std::mutex extraFilesMutex;
std::vector<std::string> testFiles;

// The build-time file, then the tests' own.
std::vector<std::string> ExtraFiles() {
  std::vector<std::string> files;
  std::string buildTime = TrustedAuthorityFile();
  if (!buildTime.empty()) files.push_back(buildTime);
  std::lock_guard lock(extraFilesMutex);
  files.insert(files.end(), testFiles.begin(), testFiles.end());
  return files;
}

CURLcode AddExtraAuthorities(CURL*, void* sslContext, void*) {
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
  for (const std::string& file : ExtraFiles()) {
    // A missing or unreadable file adds nothing; verification then fails as it should.
    X509_STORE_load_file(store, file.c_str());
  }
  return CURLE_OK;
}

}  // namespace

void ApplyTrustedAuthorities(CURL* easy) {
  if (ExtraFiles().empty()) return;
  Curl()->easySetopt(easy, CURLOPT_SSL_CTX_FUNCTION, AddExtraAuthorities);
}

void SetWininetTestSettings(const WininetTestSettings& settings) {
  std::lock_guard lock(extraFilesMutex);
  testFiles = settings.authorityFiles;
}
