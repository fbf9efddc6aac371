/*
 * Keeps signed-in sessions in the account store under the hash of a random token, so the raw
 * identifier exists only with the client. Begin sweeps expired rows before adding a new one. Find
 * applies the idle and absolute limits itself and writes the last-use time only once it is at
 * least touchEvery old. End and EndOthers delete by hash.
 */
#include "service/sessions.h"

#include "service/local_time.h"
#include "service/tokens.h"

namespace step_service {
Sessions::Sessions(AccountStore& store, SessionLimits limits) : store_(store), limits_(limits) {}

StoreResult Sessions::Begin(std::string_view account, Clock::time_point now, std::string& id) {
  // Both cut-offs count back from now. With idle at 30 minutes, a row last seen 31 minutes ago is
  // deleted here.
  const StoreResult forgotten = store_.DeleteExpiredSessions(
      EpochMilliseconds(now - limits_.idle), EpochMilliseconds(now - limits_.absolute));
  if (forgotten != StoreResult::kDone) return forgotten;
  id = RandomToken();
  // An empty token means no random bytes could be had, so no session is added.
  if (id.empty()) return StoreResult::kFailed;
  return store_.AddSession(TokenHash(id), account, EpochMilliseconds(now));
}

StoreResult Sessions::Find(std::string_view id, Clock::time_point now, std::string& account) {
  // Text that cannot be a token is reported as unknown without a store lookup.
  if (!IsTokenShaped(id)) return StoreResult::kNotFound;
  const std::string idHash = TokenHash(id);
  SessionRecord session;
  const StoreResult found = store_.FindSession(idHash, session);
  if (found != StoreResult::kDone) return found;
  const int64_t nowMs = EpochMilliseconds(now);
  // Idle time is measured from the last written seen time, which can trail real use by up to
  // touchEvery.
  if (nowMs - session.seenMs >= limits_.idle.count() ||
      nowMs - session.createdMs >= limits_.absolute.count()) {
    store_.DeleteSession(idHash);
    return StoreResult::kNotFound;
  }
  // Example: with touchEvery at 1 minute, a use 40 seconds after the stored seen time writes
  // nothing.
  if (nowMs - session.seenMs >= limits_.touchEvery.count()) {
    const StoreResult touched = store_.TouchSession(idHash, nowMs);
    if (touched != StoreResult::kDone) return touched;
  }
  account = session.account;
  return StoreResult::kDone;
}

StoreResult Sessions::End(std::string_view id) {
  // A malformed id names no session, so there is nothing to end.
  if (!IsTokenShaped(id)) return StoreResult::kDone;
  return store_.DeleteSession(TokenHash(id));
}

StoreResult Sessions::EndOthers(std::string_view account, std::string_view keepId) {
  return store_.DeleteOtherSessions(account, keepId.empty() ? std::string() : TokenHash(keepId));
}

}  // namespace step_service
