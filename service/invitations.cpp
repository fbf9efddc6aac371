/*
 * Creates an invitation only for a name with no stored password hash, and passes the store's own
 * failures through unchanged. The store receives the token's hash, not the token, with both times
 * in epoch milliseconds.
 */
#include "service/invitations.h"

#include "service/local_time.h"
#include "service/tokens.h"

namespace step_service {
StoreResult Invite(AccountStore& store, std::string_view name,
                   std::chrono::system_clock::time_point now,
                   std::chrono::system_clock::time_point expires, std::string& token) {
  PasswordHash existing;
  const StoreResult found = store.FindPasswordHash(name, existing);
  if (found == StoreResult::kDone) return StoreResult::kExists;
  if (found != StoreResult::kNotFound) return found;
  token = RandomToken();
  if (token.empty()) return StoreResult::kFailed;
  return store.AddInvitation(TokenHash(token), name, EpochMilliseconds(expires),
                             EpochMilliseconds(now));
}

}  // namespace step_service
