/*
 * Makes and checks the random tokens behind sessions and invitations. RandomToken draws 32 bytes
 * from OpenSSL and writes them in unpadded base64url. The store keeps only their SHA-256, and the
 * anti-forgery token is derived from the session id instead of being stored.
 */
#include "service/tokens.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace step_service {
namespace {

constexpr size_t kTokenBytes = 32;
constexpr char kBase64Url[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Packs bytes into 6-bit groups. For 32 bytes, 256 bits give 42 full groups and 4 bits left over;
// those are padded with two zero bits into a 43rd character, with no '='.
std::string Base64Url(const unsigned char* bytes, size_t size) {
  std::string text;
  uint32_t bits = 0;
  int held = 0;
  for (size_t i = 0; i < size; ++i) {
    bits = (bits << 8) | bytes[i];
    held += 8;
    while (held >= 6) {
      held -= 6;
      text += kBase64Url[(bits >> held) & 63];
    }
  }
  if (held > 0) text += kBase64Url[(bits << (6 - held)) & 63];
  return text;
}

std::string Sha256(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // On failure this returns empty, and TokenHash then returns empty too.
  if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1) return {};
  return std::string(reinterpret_cast<char*>(digest), size);
}

}  // namespace

std::string RandomToken() {
  unsigned char bytes[kTokenBytes];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
  std::string token = Base64Url(bytes, sizeof bytes);
  // Wipes the raw bytes from the stack once the text holds them.
  OPENSSL_cleanse(bytes, sizeof bytes);
  return token;
}

bool IsTokenShaped(std::string_view text) {
  return text.size() == kTokenLength &&
         text.find_first_not_of(kBase64Url) == std::string_view::npos;
}

std::string TokenHash(std::string_view token) { return Sha256(token); }

std::string AntiForgeryToken(std::string_view sessionId) {
  // The prefix keeps this digest apart from TokenHash of the same text. A 32-byte digest encodes
  // to 43 characters.
  const std::string digest = Sha256("anti-forgery:" + std::string(sessionId));
  return Base64Url(reinterpret_cast<const unsigned char*>(digest.data()), digest.size());
}

bool SameSecret(std::string_view a, std::string_view b) {
  // The length check returns early, so only the contents are compared in constant time.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace step_service
