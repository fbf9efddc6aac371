#pragma once

#include "service/account_store.h"
#include "service/hash_pool.h"
#include "service/sessions.h"
#include "service/submission.h"
#include "service/web/web_request.h"
#include "service/work.h"

namespace step_service {

// What the pages and the history API work with.
struct FrontDesk {
  AccountStore& store;
  SubmissionDesk& submissions;
  Sessions& sessions;
};

// The service's front door: the pages at / (sign in, home with today's count and the chart,
// setting the count, the password change, sign out, invitations) and the history API
// (/api/session, /api/history). Requests that hash a password go to the hashing pool, those
// that wait for the store to the store's pool, the rest are answered at once.
class FrontDoor {
 public:
  FrontDoor(FrontDesk desk, HashPool& hashing, HashPool& storeWork);

  // The work for a request on any path but /api/mi and /healthz; HEAD is taken as GET. Unknown
  // paths are 404 and wrong methods 405, as JSON.
  Work Take(WebRequest request) const;

 private:
  FrontDesk desk_;
  HashPool& hashing_;
  HashPool& storeWork_;
};

}  // namespace step_service
