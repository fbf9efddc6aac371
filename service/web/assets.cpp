/*
 * Computes, on first use, the CSP hash source of the built-in style sheet and keeps it for the
 * program's life.
 */
#include "service/web/assets.h"

#include <openssl/evp.h>

namespace step_service {

const std::string& AppCssSource() {
  static const std::string source = [] {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(kAppCss.data(), kAppCss.size(), digest, &size, EVP_sha256(), nullptr);
    // Sized for the base64 of the largest digest plus the NUL that EVP_EncodeBlock writes; that
    // length excludes the NUL.
    unsigned char base64[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
    const int length = EVP_EncodeBlock(base64, digest, static_cast<int>(size));
    return "'sha256-" + std::string(reinterpret_cast<char*>(base64), length) + "'";
  }();
  return source;
}

}  // namespace step_service
