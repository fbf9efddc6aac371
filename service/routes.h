#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "service/replies.h"

namespace step_service {

// What to do with a request, decided from its method and target alone.
struct Route {
  bool submission = false;  // GET /api/mi: run the submission on `query`
  bool frontDoor = false;   // the pages and the history API answer it
  std::string_view query;   // the raw query after '?', still percent-encoded
  Reply reply;              // otherwise: the answer
  std::string_view allow;   // the Allow header of a 405, else empty
  bool headOnly = false;    // HEAD: the answer's headers without its body
};

// GET /api/mi is a submission; any other method there is 405 (Allow: GET). GET and HEAD on
// /healthz are answered, other methods 405 (Allow: GET, HEAD). Every other path goes to the
// front door. `method` is any token, known to HTTP or not; `target` is in origin form
// ("/api/mi?...", see ReadAbsoluteForm) or any other the front door refuses.
Route RouteRequest(std::string_view method, std::string_view target);

// An absolute-form target (an http or https URI, RFC 9112 3.2.2) as the service serves it: its
// path and query in origin form ("/" when the path is empty), and its authority without user
// name and password, which takes the Host header's place. Empty for a target of any other form.
struct AbsoluteForm {
  std::string target;
  std::string authority;
};
std::optional<AbsoluteForm> ReadAbsoluteForm(std::string_view target);

// The path of a request target for the log; never its query, a user name and password, or an
// invitation's token (each may be a secret). "/api/mi?..." gives "/api/mi", an absolute-form
// target its URI's path ("/" when empty), any other form (authority form, "*", junk) what follows
// its last '@'.
std::string_view PathOf(std::string_view target);

}  // namespace step_service
