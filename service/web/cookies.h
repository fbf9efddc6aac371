#pragma once

#include <string>
#include <string_view>

namespace step_service {

// The session's cookie: the __Host- prefix binds it to this host over HTTPS with Path=/.
inline constexpr std::string_view kSessionCookie = "__Host-session";

// The value of the cookie `name` in a Cookie header, empty when it is not there.
std::string_view CookieValue(std::string_view header, std::string_view name);

// The Set-Cookie value that hands the browser session `id`: Secure, HttpOnly, SameSite=Strict,
// Path=/, and no expiry of its own (it ends with the browser, or earlier on the server).
std::string SessionCookie(std::string_view id);
// The Set-Cookie value that removes it.
std::string ClearedSessionCookie();

}  // namespace step_service
