// The PostgreSQL store's sessions and invitations.
#include "service/local_time.h"
#include "service/postgres_store_impl.h"

namespace step_service::postgres {

// Both times start at nowMs, since $3 fills created_ms and seen_ms.
StoreResult PostgresStore::AddSession(std::string_view idHash, std::string_view account,
                                      int64_t nowMs) {
  const std::string now = std::to_string(nowMs);
  const Answer answer =
      Run("INSERT INTO sessions(id_hash, account, created_ms, seen_ms) VALUES($1, $2, $3, $3)",
          {{idHash, true}, {account}, {now}});
  // SQLSTATE 23503 is a foreign-key violation, meaning no account of that name, so kNotFound; a
  // repeated id hash breaks the primary key and stays kFailed.
  if (answer.status == StoreResult::kFailed && answer.state == "23503") {
    return StoreResult::kNotFound;
  }
  return answer.status;
}

StoreResult PostgresStore::FindSession(std::string_view idHash, SessionRecord& session) {
  const Answer answer =
      Run("SELECT account, created_ms, seen_ms FROM sessions WHERE id_hash = $1", {{idHash, true}});
  if (answer.status != StoreResult::kDone) return answer.status;
  const PGresult* rows = answer.rows.get();
  if (PQntuples(rows) == 0) return StoreResult::kNotFound;
  // Columns are read back as text and parsed with std::stoll, in the order the SELECT lists them.
  session = {Text(rows, 0, 0), std::stoll(Text(rows, 0, 1)), std::stoll(Text(rows, 0, 2))};
  return StoreResult::kDone;
}

StoreResult PostgresStore::TouchSession(std::string_view idHash, int64_t seenMs) {
  const std::string seen = std::to_string(seenMs);
  // No row count is checked, so an unknown id hash still comes back kDone.
  return Run("UPDATE sessions SET seen_ms = $2 WHERE id_hash = $1", {{idHash, true}, {seen}})
      .status;
}

StoreResult PostgresStore::DeleteSession(std::string_view idHash) {
  return Run("DELETE FROM sessions WHERE id_hash = $1", {{idHash, true}}).status;
}

StoreResult PostgresStore::DeleteOtherSessions(std::string_view account,
                                               std::string_view keepIdHash) {
  // keepIdHash need not name an existing session; if it does not, every session of the account
  // goes.
  return Run("DELETE FROM sessions WHERE account = $1 AND id_hash != $2",
             {{account}, {keepIdHash, true}})
      .status;
}

StoreResult PostgresStore::DeleteExpiredSessions(int64_t seenBeforeMs, int64_t createdBeforeMs) {
  const std::string seenBefore = std::to_string(seenBeforeMs);
  const std::string createdBefore = std::to_string(createdBeforeMs);
  // A session goes once it is idle since before seenBeforeMs or was created before
  // createdBeforeMs, whichever holds first.
  return Run("DELETE FROM sessions WHERE seen_ms < $1 OR created_ms < $2",
             {{seenBefore}, {createdBefore}})
      .status;
}

StoreResult PostgresStore::AddInvitation(std::string_view tokenHash, std::string_view account,
                                         int64_t expiresMs, int64_t nowMs) {
  const std::string expires = std::to_string(expiresMs);
  const std::string now = std::to_string(nowMs);
  // The CTE drops invitations already expired at nowMs in the same statement; PostgreSQL runs a
  // data-modifying WITH even when its result is unused. A token hash already present breaks the
  // primary key and comes back kFailed.
  return Run("WITH aged AS (DELETE FROM invitations WHERE expires_ms <= $4) "
             "INSERT INTO invitations(token_hash, account, expires_ms) VALUES($1, $2, $3)",
             {{tokenHash, true}, {account}, {expires}, {now}})
      .status;
}

StoreResult PostgresStore::FindInvitation(std::string_view tokenHash, int64_t nowMs,
                                          std::string& account) {
  const std::string now = std::to_string(nowMs);
  // An invitation whose expires_ms is not after nowMs counts as missing even if its row is still
  // there.
  const Answer answer =
      Run("SELECT account FROM invitations WHERE token_hash = $1 AND expires_ms > $2",
          {{tokenHash, true}, {now}});
  if (answer.status != StoreResult::kDone) return answer.status;
  if (PQntuples(answer.rows.get()) == 0) return StoreResult::kNotFound;
  account = Text(answer.rows.get(), 0, 0);
  return StoreResult::kDone;
}

StoreResult PostgresStore::RedeemInvitation(std::string_view tokenHash, int64_t nowMs,
                                            const PasswordHash& hash, std::string& account) {
  const std::string now = std::to_string(nowMs);
  const std::string n = std::to_string(hash.cost.n);
  const std::string r = std::to_string(hash.cost.r);
  const std::string p = std::to_string(hash.cost.p);
  // created_at is stored as the text stamp LocalStampNow gives, as AddAccount does.
  const std::string createdAt = LocalStampNow().timestamp;
  // One statement: the invitation goes only when its account is made, and only once.
  const Answer answer = Run(
      "WITH used AS (DELETE FROM invitations i WHERE token_hash = $1 AND expires_ms > $2 "
      "AND NOT EXISTS (SELECT 1 FROM accounts a WHERE a.name = i.account) RETURNING account) "
      "INSERT INTO accounts(name, salt, hash, scrypt_n, scrypt_r, scrypt_p, created_at) "
      "SELECT account, $3, $4, $5, $6, $7, $8 FROM used ON CONFLICT(name) DO NOTHING "
      "RETURNING name",
      {{tokenHash, true}, {now}, {hash.salt, true}, {hash.hash, true}, {n}, {r}, {p}, {createdAt}});
  if (answer.status != StoreResult::kDone) return answer.status;
  // RETURNING gives one row only when the account was inserted; zero rows covers an expired or
  // unknown token, an account that already exists, and a name conflict.
  if (PQntuples(answer.rows.get()) == 1) {
    account = Text(answer.rows.get(), 0, 0);
    return StoreResult::kDone;
  }
  // Nothing made: either the invitation is no good, or it is and its name is taken.
  std::string invited;
  const StoreResult found = FindInvitation(tokenHash, nowMs, invited);
  // The invitation is looked up again: if it is still valid it was kept because its account
  // exists, so kExists; otherwise kNotFound or the fault passes through.
  return found == StoreResult::kDone ? StoreResult::kExists : found;
}

}  // namespace step_service::postgres
