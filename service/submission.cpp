/*
 * Turns one step submission into a reply, and is shared by other sign-in and recording paths.
 * Submit parses the query and the step count, then CheckPassword applies the back-off, looks up
 * the stored hash, verifies it and settles the attempt with the limiter. Record then stamps the
 * local day and writes the count. Store failures at any stage go through StoreFailureReply:
 * kUnavailable becomes a retry-after reply of kStoreRetryAfter, and anything else a server error.
 * RecordToday skips the password for a holder already signed in but keeps the back-off.
 */
#include "service/submission.h"

#include "service/local_time.h"
#include "service/query.h"

namespace step_service {
namespace {

constexpr std::chrono::seconds kStoreRetryAfter{5};

// Submit calls this only once a fault is set, so kNone falls through to kServerError.
Outcome OutcomeOf(QueryFault fault) {
  switch (fault) {
    case QueryFault::kBadEncoding:
      return Outcome::kBadEncoding;
    case QueryFault::kNotUtf8:
      return Outcome::kNotUtf8;
    case QueryFault::kRepeated:
      return Outcome::kRepeated;
    case QueryFault::kTooLong:
      return Outcome::kTooLong;
    case QueryFault::kNone:
      break;
  }
  return Outcome::kServerError;
}

// An unknown account still costs one hash, so its answer takes as long as a wrong password.
void SpendOneHash(std::string_view password, ScryptArea& area) {
  // Hashed once, on the first call; the verify's result is thrown away, since only its cost
  // matters.
  static const std::optional<PasswordHash> decoy = HashPassword("decoy");
  if (decoy) VerifyPassword(password, *decoy, area);
}

Reply TooManyAttempts(RateLimiter::Clock::duration wait) {
  // Rounded up to whole seconds so the client never comes back early: a wait of 1.2 s is sent as 2
  // s.
  return OutcomeReply(Outcome::kTooManyAttempts, std::chrono::ceil<std::chrono::seconds>(wait));
}

}  // namespace

Reply StoreFailureReply(StoreResult result) {
  return result == StoreResult::kUnavailable
             ? OutcomeReply(Outcome::kStoreUnavailable, kStoreRetryAfter)
             : OutcomeReply(Outcome::kServerError);
}

SubmissionDesk::SubmissionDesk(AccountStore& store, RateLimiter& limiter)
    : store_(store), limiter_(limiter) {}

Reply SubmissionDesk::Submit(std::string_view rawQuery, std::string_view source, ScryptArea& area,
                             std::string& account) {
  // Cleared first so that a query that fails to parse logs no name; from the next assignment on,
  // even refusals log the decoded name.
  account.clear();
  const SubmissionQuery query = ParseSubmissionQuery(rawQuery);
  if (query.fault != QueryFault::kNone) return OutcomeReply(OutcomeOf(query.fault));
  account = query.user.value_or("");
  const std::string password = query.password.value_or("");
  // An empty value counts as missing, the same as an absent one.
  if (account.empty() || password.empty()) return OutcomeReply(Outcome::kMissingCredentials);
  const std::optional<int> steps = ParseStepCount(query.step.value_or(""));
  if (!steps) return OutcomeReply(Outcome::kBadStep);
  if (auto refusal = CheckPassword(account, password, source, area)) return *refusal;
  return Record(account, *steps);
}

std::optional<Reply> SubmissionDesk::CheckPassword(std::string_view account,
                                                   std::string_view password,
                                                   std::string_view source, ScryptArea& area) {
  // Repeated here for callers other than Submit.
  if (account.empty() || password.empty()) return OutcomeReply(Outcome::kMissingCredentials);
  // Checked before the hash, which a refused attempt does not cost, and again when it is
  // counted: attempts at once may all pass the first check, the limit's worth of them the second.
  if (auto refusal = BackOffRefusal(account, source)) return refusal;

  PasswordHash stored;
  bool signedIn = false;
  const StoreResult found = store_.FindPasswordHash(account, stored);
  // A store failure returns before the limiter counts the attempt; an unknown name is counted like
  // a wrong password.
  switch (found) {
    case StoreResult::kDone:
      signedIn = VerifyPassword(password, stored, area);
      break;
    case StoreResult::kNotFound:
      SpendOneHash(password, area);
      break;
    default:
      return StoreFailureReply(found);
  }
  RateLimiter::Clock::duration wait{};
  // Every checked attempt is settled, right or wrong, so that failures add up and a success can be
  // recorded.
  const StoreResult settled =
      limiter_.Settle(account, source, signedIn, RateLimiter::Clock::now(), wait);
  if (settled != StoreResult::kDone) return StoreFailureReply(settled);
  // The wait is checked before signedIn, so an attempt the limiter refuses gets the 429 even with
  // the right password.
  if (wait > RateLimiter::Clock::duration::zero()) return TooManyAttempts(wait);
  if (!signedIn) return OutcomeReply(Outcome::kWrongCredentials);
  return std::nullopt;
}

Reply SubmissionDesk::RecordToday(std::string_view account, std::string_view source,
                                  std::string_view stepText) {
  const std::optional<int> steps = ParseStepCount(stepText);
  if (!steps) return OutcomeReply(Outcome::kBadStep);
  if (auto refusal = BackOffRefusal(account, source)) return *refusal;
  return Record(account, *steps);
}

std::optional<Reply> SubmissionDesk::BackOffRefusal(std::string_view account,
                                                    std::string_view source) {
  RateLimiter::Clock::duration wait{};
  const StoreResult checked = limiter_.RetryAfter(account, source, RateLimiter::Clock::now(), wait);
  if (checked != StoreResult::kDone) return StoreFailureReply(checked);
  if (wait > RateLimiter::Clock::duration::zero()) return TooManyAttempts(wait);
  return std::nullopt;
}

Reply SubmissionDesk::Record(std::string_view account, int steps) {
  // One stamp supplies both the day and the timestamp, so the two cannot disagree across midnight.
  const LocalStamp now = LocalStampNow();
  const StoreResult recorded = store_.RecordSteps(account, now.day, steps, now.timestamp);
  if (recorded != StoreResult::kDone) return StoreFailureReply(recorded);
  return AcceptedReply(account, steps, now.day);
}

}  // namespace step_service
