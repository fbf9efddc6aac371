#include "service/routes.h"

#include "service/invitations.h"

namespace step_service {

std::string_view PathOf(std::string_view target) {
  const std::string_view path = target.substr(0, target.find('?'));
  return path.rfind(kJoinPath, 0) == 0 ? std::string_view("/join/*") : path;
}

Route RouteRequest(std::string_view method, std::string_view target) {
  Route route;
  route.headOnly = method == "HEAD";
  const std::string_view path = PathOf(target);
  if (path == "/api/mi") {
    if (method == "GET") {
      route.submission = true;
      route.query = target.substr(path.size() + (path.size() < target.size() ? 1 : 0));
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
    route.frontDoor = true;
    return route;
  }
  route.reply = OutcomeReply(Outcome::kMethodNotAllowed);
  return route;
}

}  // namespace step_service
