#pragma once

#include <string_view>

#include "service/replies.h"

namespace step_service {

// What to do with a request, decided from its method and target alone.
struct Route {
  bool submission = false;     // GET /api/mi: run the submission on `query`
  std::string_view query;      // the raw query after '?', still percent-encoded
  Reply reply;                 // otherwise: the answer
  std::string_view allow;      // the Allow header of a 405, else empty
  bool headOnly = false;       // HEAD: the answer's headers without its body
};

// GET /api/mi is a submission; any other method there is 405 (Allow: GET). GET and HEAD on
// /healthz are answered, other methods 405 (Allow: GET, HEAD). Every other path is 404.
// `method` is any token, known to HTTP or not; `target` is routed by its PathOf.
Route RouteRequest(std::string_view method, std::string_view target);

// The path of a request target, for routing and the log; never its query or a user name and
// password (either may hold a password). "/api/mi?..." (origin form) gives "/api/mi". An http or
// https URI (absolute form, RFC 9112 3.2.2) gives its path ("/" when empty) without scheme and
// authority. Any other target (authority form, "*", junk) gives what follows its last '@'.
std::string_view PathOf(std::string_view target);

}  // namespace step_service
