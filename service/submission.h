#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "service/account_store.h"
#include "service/password_hash.h"
#include "service/rate_limiter.h"
#include "service/replies.h"

namespace step_service {

// The reply to a store's failure. One that cannot be reached is a passing state (its server
// restarting): 503 with when to come back; anything else is the server's fault, 500.
Reply StoreFailureReply(StoreResult result);

// The step submission behind GET /api/mi: checks the query, the back-off and the password,
// and records today's count. The pages and the history API sign in and record through the same
// checks.
class SubmissionDesk {
 public:
  SubmissionDesk(AccountStore& store, RateLimiter& limiter);

  // Answers one submission given its raw (still percent-encoded) query, from the client at
  // `source` (its IP address as text), hashing in `area`. `account` receives the decoded account
  // name for the log, empty when there is none.
  Reply Submit(std::string_view rawQuery, std::string_view source, ScryptArea& area,
               std::string& account);

  // Checks `password` for `account` from `source` under the back-off, hashing in `area`:
  // nothing when it is right, else the refusal (missing, too many attempts, wrong, the store's
  // failure), with the API's msg.
  std::optional<Reply> CheckPassword(std::string_view account, std::string_view password,
                                     std::string_view source, ScryptArea& area);

  // Records today's count `stepText` for `account`, whose holder signed in already, with the
  // checks, back-off and store of a submission: the accepted reply once the store has it, or the
  // refusal.
  Reply RecordToday(std::string_view account, std::string_view source, std::string_view stepText);

 private:
  // The back-off's 429 when `source` must wait before trying `account`, or the store's failure.
  std::optional<Reply> BackOffRefusal(std::string_view account, std::string_view source);
  Reply Record(std::string_view account, int steps);

  AccountStore& store_;
  RateLimiter& limiter_;
};

}  // namespace step_service
