#include "service/rate_limiter.h"

#include <algorithm>

#include "service/local_time.h"
#include "service/source_address.h"

namespace step_service {
namespace {

using std::chrono::milliseconds;

// The two kinds of key cannot meet: a source key holds no '|' and the prefixes differ.
std::string AccountKey(std::string_view account, std::string_view source) {
  return "a|" + SourceKey(source) + "|" + std::string(account);
}

std::string SourceOnlyKey(std::string_view source) { return "s|" + SourceKey(source); }

}  // namespace

RateLimiter::RateLimiter(AccountStore& store, BackOffLimits limits)
    : store_(store), limits_(limits) {
  limits_.accountFailures = std::max(limits_.accountFailures, 1);
  limits_.sourceFailures = std::max(limits_.sourceFailures, 1);
}

StoreResult RateLimiter::Check(std::string_view account, std::string_view source,
                               AccountStore::FailureChange change, Clock::time_point now,
                               Clock::duration& wait) {
  wait = Clock::duration::zero();
  // The account's key first: every attempt takes the store's locks in this order.
  const std::vector<AccountStore::FailureKey> keys = {
      {AccountKey(account, source), limits_.accountFailures},
      {SourceOnlyKey(source), limits_.sourceFailures}};
  // A failure exactly one window old no longer counts, so a key at its limit always has a wait.
  const int64_t windowStart = EpochMilliseconds(now - limits_.window);
  std::optional<int64_t> lockedAt;
  const StoreResult result = store_.SettleFailures(keys, windowStart + 1, change,
                                                   EpochMilliseconds(now), windowStart, lockedAt);
  if (result != StoreResult::kDone) return result;
  // The attempt frees up when the limit-th newest failure ages out of the window.
  if (lockedAt) wait = milliseconds(*lockedAt) + limits_.window - now.time_since_epoch();
  return StoreResult::kDone;
}

StoreResult RateLimiter::RetryAfter(std::string_view account, std::string_view source,
                                    Clock::time_point now, Clock::duration& wait) {
  return Check(account, source, AccountStore::FailureChange::kNone, now, wait);
}

StoreResult RateLimiter::Settle(std::string_view account, std::string_view source, bool signedIn,
                                Clock::time_point now, Clock::duration& wait) {
  return Check(
      account, source,
      signedIn ? AccountStore::FailureChange::kClearFirstKey : AccountStore::FailureChange::kRecord,
      now, wait);
}

StoreResult RateLimiter::LocksInForce(Clock::time_point now, int64_t& locks) {
  const int64_t since = EpochMilliseconds(now - limits_.window) + 1;
  int64_t pairs = 0;
  int64_t sources = 0;
  StoreResult result = store_.CountKeysAtLimit("a|", limits_.accountFailures, since, pairs);
  if (result == StoreResult::kDone) {
    result = store_.CountKeysAtLimit("s|", limits_.sourceFailures, since, sources);
  }
  locks = pairs + sources;
  return result;
}

}  // namespace step_service
