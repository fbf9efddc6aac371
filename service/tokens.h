#pragma once

#include <string>
#include <string_view>

namespace step_service {

// Length of a token in characters: 32 random bytes (256 bits) in base64url without padding.
inline constexpr size_t kTokenLength = 43;

// A new random token for a session or an invitation; empty when the system's random source
// fails.
std::string RandomToken();

// True when `text` has the form of a token (kTokenLength base64url characters).
bool IsTokenShaped(std::string_view text);

// The SHA-256 of `token` as raw bytes: what the store keeps, so that the store gives no token
// away.
std::string TokenHash(std::string_view token);

// The anti-forgery token of the session `sessionId`: derived from it, so nothing more is stored,
// and of no use without the session's cookie.
std::string AntiForgeryToken(std::string_view sessionId);

// Compares two texts in time that does not depend on where they differ.
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace step_service
