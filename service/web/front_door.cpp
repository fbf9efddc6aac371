/*
 * Routes each request for the pages and the history API to the work that answers it. Take strips
 * the query, answers the icon and a home page without a session cookie at once, and otherwise asks
 * FindDoor for the handler of the path and method; FindDoor fills in the 404 or 405 itself. A
 * plain handler is queued on the store's pool and a hashing one on the hashing pool, with a busy
 * reply that is a page or JSON depending on the path.
 */
#include "service/web/front_door.h"

#include <memory>
#include <string_view>

#include "service/invitations.h"
#include "service/web/assets.h"
#include "service/web/cookies.h"
#include "service/web/handlers.h"
#include "service/web/html.h"
#include "service/web/pages.h"

namespace step_service {
namespace {

using PlainHandler = Handled (*)(const FrontDesk&, const WebRequest&);
using HashingHandler = Handled (*)(const FrontDesk&, const WebRequest&, ScryptArea&);

// A front-door path: the method it takes, and what answers it.
struct Door {
  // Every door FindDoor builds sets exactly one of plain and hashing, and Take chooses the pool by
  // which one is set.
  std::string_view method;
  PlainHandler plain = nullptr;      // on the store's pool
  HashingHandler hashing = nullptr;  // on the hashing pool
};

Reply Secured(Reply reply) {
  AddSecurityHeaders(reply);
  return reply;
}

Reply Icon() {
  Reply reply;
  reply.status = 200;
  reply.outcome = Outcome::kPage;
  reply.contentType = "image/svg+xml";
  reply.cacheControl = "public, max-age=86400";
  reply.body = kIconSvg;
  return Secured(std::move(reply));
}

// Anything outside /api/ counts as a page, so its busy reply is rendered as HTML rather than bare
// JSON.
bool IsPage(std::string_view path) { return path.rfind("/api/", 0) != 0; }

// The door of `path` and `method`; nothing, with `reply` set to the 404 or 405, when there is
// none.
std::optional<Door> FindDoor(std::string_view path, std::string_view method, Reply& reply) {
  std::vector<Door> doors;
  if (path == "/") {
    doors = {{"GET", ShowHome}};
  } else if (path == "/signin") {
    doors = {{"POST", nullptr, SignIn}};
  } else if (path == "/steps") {
    doors = {{"POST", RecordStepsFromPage}};
  } else if (path == "/signout") {
    doors = {{"POST", SignOut}};
  } else if (path == "/password") {
    doors = {{"GET", ShowPasswordPage}, {"POST", nullptr, ChangePassword}};
  } else if (path.rfind(kJoinPath, 0) == 0) {
    doors = {{"GET", ShowInvitation}};
  } else if (path == "/join") {
    doors = {{"POST", nullptr, Join}};
  } else if (path == "/api/session") {
    doors = {{"POST", nullptr, ApiSignIn}, {"DELETE", ApiSignOut}};
  } else if (path == "/api/history") {
    doors = {{"GET", ApiHistory}};
  } else {
    reply = Secured(OutcomeReply(Outcome::kNotFound));
    return std::nullopt;
  }
  std::string allowed;
  for (const Door& door : doors) {
    if (door.method == method) return door;
    // Example: DELETE /password matches neither door, so allowed becomes "GET, POST" and the reply
    // is a 405 listing them.
    allowed += (allowed.empty() ? "" : ", ") + std::string(door.method);
  }
  reply = Secured(MethodNotAllowedReply(allowed));
  return std::nullopt;
}

}  // namespace

FrontDoor::FrontDoor(FrontDesk desk, HashPool& hashing, HashPool& storeWork)
    : desk_(desk), hashing_(hashing), storeWork_(storeWork) {}

Work FrontDoor::Take(WebRequest request) const {
  // From here on a HEAD request finds the same door and handler as GET.
  if (request.method == "HEAD") request.method = "GET";
  // Without a '?' find gives npos and the whole target is the path.
  const std::string path = request.target.substr(0, request.target.find('?'));
  if (path == "/favicon.svg" && request.method == "GET") return Ready(Icon());
  // Without a session cookie the sign-in page needs nothing from the store.
  if (path == "/" && request.method == "GET" &&
      CookieValue(request.cookie, kSessionCookie).empty()) {
    return Ready(ShowHome(desk_, request).reply);
  }
  Reply refusal;
  const std::optional<Door> door = FindDoor(path, request.method, refusal);
  if (!door) return Ready(std::move(refusal));

  Work work;
  const bool page = IsPage(path);
  work.busy = [page](std::chrono::seconds retryAfter) {
    const Reply busy = OutcomeReply(Outcome::kBusy, retryAfter);
    return page ? NoticePage(busy, "请稍后再试") : Secured(busy);
  };
  // The request moves into shared ownership so the job keeps it alive after Take returns; desk is
  // captured by reference, so this FrontDoor must outlive the work it hands out.
  auto shared = std::make_shared<const WebRequest>(std::move(request));
  const FrontDesk& desk = desk_;
  if (door->hashing) {
    work.pool = &hashing_;
    work.job = [&desk, shared, handler = door->hashing](ScryptArea& area) {
      return handler(desk, *shared, area);
    };
  } else {
    work.pool = &storeWork_;
    work.job = [&desk, shared, handler = door->plain](ScryptArea&) {
      return handler(desk, *shared);
    };
  }
  return work;
}

}  // namespace step_service
