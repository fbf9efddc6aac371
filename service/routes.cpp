/*
 * Decides how to handle a request from its method and target, and takes apart absolute-form http
 * and https targets. SplitHttpUri serves both ReadAbsoluteForm and PathOf. ReadAbsoluteForm turns
 * such a target into origin form plus an authority, and PathOf reduces any target to a path fit
 * for the log.
 */
#include "service/routes.h"

#include <algorithm>
#include <cctype>

#include "service/invitations.h"

namespace step_service {
namespace {

// What follows the last '@': a user name and password end there, even a malformed one that
// holds a '/'.
std::string_view AfterUserInfo(std::string_view text) {
  // rfind takes the last '@', so a password that itself holds '@' stays out of what is returned.
  const size_t at = text.rfind('@');
  return at == std::string_view::npos ? text : text.substr(at + 1);
}

// An http or https URI (the scheme in any case): its authority without user name and password,
// and what follows the authority (a path, a query, both or nothing).
struct UriParts {
  std::string_view authority;
  std::string_view pathAndQuery;
};

std::optional<UriParts> SplitHttpUri(std::string_view target) {
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (target.size() < scheme.size() ||
        !std::equal(scheme.begin(), scheme.end(), target.begin(), [](char a, char b) {
          return a == std::tolower(static_cast<unsigned char>(b));
        })) {
      continue;
    }
    const std::string_view rest = target.substr(scheme.size());
    const std::string_view beforeQuery = rest.substr(0, rest.find('?'));
    const size_t start = beforeQuery.size() - AfterUserInfo(beforeQuery).size();
    const size_t end = std::min(rest.find_first_of("/?", start), rest.size());
    return UriParts{rest.substr(start, end - start), rest.substr(end)};
  }
  return std::nullopt;
}

}  // namespace

std::optional<AbsoluteForm> ReadAbsoluteForm(std::string_view target) {
  const std::optional<UriParts> uri = SplitHttpUri(target);
  if (!uri) return std::nullopt;
  AbsoluteForm form;
  if (!uri->pathAndQuery.starts_with('/')) form.target = "/";
  form.target.append(uri->pathAndQuery);
  form.authority = uri->authority;
  return form;
}

std::string_view PathOf(std::string_view target) {
  std::string_view path;
  if (const std::optional<UriParts> uri = SplitHttpUri(target)) {
    path = uri->pathAndQuery.substr(0, uri->pathAndQuery.find('?'));
    if (path.empty()) path = "/";
  } else {
    path = target.substr(0, target.find('?'));
    if (!path.starts_with('/')) path = AfterUserInfo(path);
  }
  return path.rfind(kJoinPath, 0) == 0 ? std::string_view("/join/*") : path;
}

Route RouteRequest(std::string_view method, std::string_view target) {
  Route route;
  route.headOnly = method == "HEAD";
  const size_t question = target.find('?');
  const std::string_view path = target.substr(0, question);
  if (path == "/api/mi") {
    if (method == "GET") {
      route.submission = true;
      if (question != std::string_view::npos) route.query = target.substr(question + 1);
      return route;
    }
    route.allow = "GET";
  } else if (path == "/healthz") {
    if (method == "GET" || method == "HEAD") {
      route.reply = OutcomeReply(Outcome::kHealthy);
      return route;
    }
    route.allow = "GET, HEAD";
  } else {
    // Any other path, whatever its method, is left to the front door.
    route.frontDoor = true;
    return route;
  }
  route.reply = OutcomeReply(Outcome::kMethodNotAllowed);
  return route;
}

}  // namespace step_service
