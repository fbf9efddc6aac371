/*
 * Reads the session's cookie out of a Cookie header and builds the Set-Cookie values that set and
 * remove it; both of those share one attribute list, so the removal carries the same attributes as
 * the cookie it removes.
 */
#include "service/web/cookies.h"

namespace step_service {
namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

constexpr std::string_view kAttributes = "; Secure; HttpOnly; SameSite=Strict; Path=/";

}  // namespace

std::string_view CookieValue(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    const size_t semicolon = header.find(';');
    const std::string_view pair = Trim(header.substr(0, semicolon));
    header =
        semicolon == std::string_view::npos ? std::string_view() : header.substr(semicolon + 1);
    const size_t eq = pair.find('=');
    // Example: "a=1; __Host-session=xy" gives "xy". The first pair with a matching name wins, and
    // a pair without '=' is skipped.
    if (eq != std::string_view::npos && pair.substr(0, eq) == name) return pair.substr(eq + 1);
  }
  return {};
}

std::string SessionCookie(std::string_view id) {
  return std::string(kSessionCookie) + "=" + std::string(id) + std::string(kAttributes);
}

std::string ClearedSessionCookie() {
  return std::string(kSessionCookie) + "=" + std::string(kAttributes) + "; Max-Age=0";
}

}  // namespace step_service
