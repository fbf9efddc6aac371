// What the front door's answers share.
#include "service/tokens.h"
#include "service/web/cookies.h"
#include "service/web/handlers.h"
#include "service/web/same_origin.h"

namespace step_service {

StoreResult FindSignedIn(const FrontDesk& desk, const WebRequest& request, SignedIn& signedIn) {
  // The id is kept even when empty or stale, so callers can tell a missing cookie from one that
  // names no live session.
  signedIn.id = CookieValue(request.cookie, kSessionCookie);
  return desk.sessions.Find(signedIn.id, Sessions::Clock::now(), signedIn.account);
}

bool ReadSignedInForm(const WebRequest& request, const SignedIn& signedIn, FormFields& fields) {
  // Short-circuits, so the origin check runs before the body is parsed. The token is derived from
  // this session's id, so a token taken from another session fails.
  return IsSameOrigin(request) && ParseForm(request.body, fields) == QueryFault::kNone &&
         SameSecret(FieldOf(fields, "csrf"), AntiForgeryToken(signedIn.id));
}

std::string QueryValue(const std::string& target, const std::string& name) {
  const size_t question = target.find('?');
  if (question == std::string::npos) return {};
  FormFields fields;
  if (ParseForm(std::string_view(target).substr(question + 1), fields) != QueryFault::kNone) {
    return {};
  }
  return FieldOf(fields, name);
}

std::string FieldOf(const FormFields& fields, const std::string& name) {
  const auto found = fields.find(name);
  // An absent field reads as empty, just like an empty one; callers that must tell them apart use
  // contains.
  return found == fields.end() ? std::string() : found->second;
}

}  // namespace step_service
