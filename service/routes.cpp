#include "service/routes.h"

#include <algorithm>
#include <cctype>

namespace step_service {
namespace {

// The length of a leading "http://" or "https://" in any case, else 0.
size_t HttpSchemeLength(std::string_view target) {
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (target.size() >= scheme.size() &&
        std::equal(scheme.begin(), scheme.end(), target.begin(), [](char a, char b) {
          return a == std::tolower(static_cast<unsigned char>(b));
        })) {
      return scheme.size();
    }
  }
  return 0;
}

// What follows the last '@': a user name and password end there, even a malformed one that
// holds a '/'.
std::string_view AfterUserInfo(std::string_view text) {
  const size_t at = text.rfind('@');
  return at == std::string_view::npos ? text : text.substr(at + 1);
}

}  // namespace

std::string_view PathOf(std::string_view target) {
  const std::string_view uri = target.substr(0, target.find('?'));
  if (uri.starts_with('/')) return uri;
  const size_t scheme = HttpSchemeLength(uri);
  if (scheme == 0) return AfterUserInfo(uri);
  const std::string_view hostAndPath = AfterUserInfo(uri.substr(scheme));
  const size_t slash = hostAndPath.find('/');
  return slash == std::string_view::npos ? "/" : hostAndPath.substr(slash);
}

Route RouteRequest(std::string_view method, std::string_view target) {
  Route route;
  route.headOnly = method == "HEAD";
  const std::string_view path = PathOf(target);
  if (path == "/api/mi") {
    if (method == "GET") {
      route.submission = true;
      const size_t question = target.find('?');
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
    route.reply = OutcomeReply(Outcome::kNotFound);
    return route;
  }
  route.reply = OutcomeReply(Outcome::kMethodNotAllowed);
  return route;
}

}  // namespace step_service
