// The SQLite store's sessions and invitations.
#include "service/sqlite_store_impl.h"

namespace step_service::sqlite {

// created_ms and seen_ms start equal, because ?3 is bound once and used for both.
StoreResult SqliteStore::AddSession(std::string_view idHash, std::string_view account,
                                    int64_t nowMs) {
  auto connection = Borrow();
  if (!connection) return StoreResult::kFailed;
  sqlite3_stmt* insert = connection->Prepare(
      "INSERT INTO sessions(id_hash, account, created_ms, seen_ms) VALUES(?1, ?2, ?3, ?3)");
  if (!insert) return StoreResult::kFailed;
  StepGuard guard(insert);
  BindBlob(insert, 1, idHash);
  BindText(insert, 2, account);
  sqlite3_bind_int64(insert, 3, nowMs);
  if (sqlite3_step(insert) == SQLITE_DONE) return StoreResult::kDone;
  // Foreign keys are on, so a missing account breaks the reference and is reported as kNotFound. A
  // repeated id hash breaks the primary key instead and is a failure.
  if (sqlite3_extended_errcode(connection->db()) == SQLITE_CONSTRAINT_FOREIGNKEY) {
    return StoreResult::kNotFound;
  }
  Complain(connection->db(), "add session");
  return StoreResult::kFailed;
}

StoreResult SqliteStore::FindSession(std::string_view idHash, SessionRecord& session) {
  auto connection = Borrow();
  if (!connection) return StoreResult::kFailed;
  sqlite3_stmt* select =
      connection->Prepare("SELECT account, created_ms, seen_ms FROM sessions WHERE id_hash = ?1");
  // The statement is bound only when it was prepared; StepOne turns a null statement into kFailed.
  if (select) BindBlob(select, 1, idHash);
  return StepOne(*connection, select, "find session", [&](sqlite3_stmt* row) {
    // The columns are read in SELECT order: account, created_ms, seen_ms.
    session = {ColumnText(row, 0), sqlite3_column_int64(row, 1), sqlite3_column_int64(row, 2)};
  });
}

StoreResult SqliteStore::TouchSession(std::string_view idHash, int64_t seenMs) {
  // Change reports kDone even when no row matched, so touching or deleting a session that is
  // already gone still succeeds.
  return Change("UPDATE sessions SET seen_ms = ?2 WHERE id_hash = ?1", "touch session",
                [&](sqlite3_stmt* update) {
                  BindBlob(update, 1, idHash);
                  sqlite3_bind_int64(update, 2, seenMs);
                });
}

StoreResult SqliteStore::DeleteSession(std::string_view idHash) {
  return Change("DELETE FROM sessions WHERE id_hash = ?1", "delete session",
                [&](sqlite3_stmt* erase) { BindBlob(erase, 1, idHash); });
}

StoreResult SqliteStore::DeleteOtherSessions(std::string_view account,
                                             std::string_view keepIdHash) {
  // Only the row whose hash equals keepIdHash is spared; every other session of the account is
  // deleted.
  return Change("DELETE FROM sessions WHERE account = ?1 AND id_hash != ?2", "delete sessions",
                [&](sqlite3_stmt* erase) {
                  BindText(erase, 1, account);
                  BindBlob(erase, 2, keepIdHash);
                });
}

StoreResult SqliteStore::DeleteExpiredSessions(int64_t seenBeforeMs, int64_t createdBeforeMs) {
  // Either limit is enough: a row is deleted when it has gone unused too long or was created too
  // long ago.
  return Change("DELETE FROM sessions WHERE seen_ms < ?1 OR created_ms < ?2", "expire sessions",
                [&](sqlite3_stmt* erase) {
                  sqlite3_bind_int64(erase, 1, seenBeforeMs);
                  sqlite3_bind_int64(erase, 2, createdBeforeMs);
                });
}

StoreResult SqliteStore::AddInvitation(std::string_view tokenHash, std::string_view account,
                                       int64_t expiresMs, int64_t nowMs) {
  auto connection = Borrow();
  if (!connection) return StoreResult::kFailed;
  // Expired invitations are swept each time one is added. expires_ms <= now here matches
  // expires_ms > now in FindInvitation, so an invitation is live only while now is before its
  // expiry.
  sqlite3_stmt* forget = connection->Prepare("DELETE FROM invitations WHERE expires_ms <= ?1");
  sqlite3_stmt* insert = connection->Prepare(
      "INSERT INTO invitations(token_hash, account, expires_ms) VALUES(?1, ?2, ?3)");
  if (!forget || !insert) return StoreResult::kFailed;
  StepGuard forgetGuard(forget);
  StepGuard insertGuard(insert);
  sqlite3_bind_int64(forget, 1, nowMs);
  BindBlob(insert, 1, tokenHash);
  BindText(insert, 2, account);
  sqlite3_bind_int64(insert, 3, expiresMs);
  // The two statements run without a transaction, and each commits on its own. A repeated token
  // hash makes the insert fail.
  if (sqlite3_step(forget) != SQLITE_DONE || sqlite3_step(insert) != SQLITE_DONE) {
    Complain(connection->db(), "add invitation");
    return StoreResult::kFailed;
  }
  return StoreResult::kDone;
}

StoreResult SqliteStore::FindInvitation(std::string_view tokenHash, int64_t nowMs,
                                        std::string& account) {
  auto connection = Borrow();
  if (!connection) return StoreResult::kFailed;
  sqlite3_stmt* select = connection->Prepare(
      "SELECT account FROM invitations WHERE token_hash = ?1 AND expires_ms > ?2");
  if (select) {
    BindBlob(select, 1, tokenHash);
    sqlite3_bind_int64(select, 2, nowMs);
  }
  return StepOne(*connection, select, "find invitation",
                 [&](sqlite3_stmt* row) { account = ColumnText(row, 0); });
}

StoreResult SqliteStore::RedeemInvitation(std::string_view tokenHash, int64_t nowMs,
                                          const PasswordHash& hash, std::string& account) {
  auto connection = Borrow();
  if (!connection) return StoreResult::kFailed;
  // The deletion and the account insert share one write transaction, so an invitation is spent
  // only when its account is actually made.
  WriteTransaction transaction(*connection);
  if (!transaction.open()) return StoreResult::kFailed;
  sqlite3_stmt* use = connection->Prepare(
      "DELETE FROM invitations WHERE token_hash = ?1 AND expires_ms > ?2 RETURNING account");
  if (!use) return StoreResult::kFailed;
  {
    StepGuard guard(use);
    BindBlob(use, 1, tokenHash);
    sqlite3_bind_int64(use, 2, nowMs);
    const int status = sqlite3_step(use);
    // An unknown, used or expired token gives kNotFound, and the rollback leaves nothing changed.
    if (status == SQLITE_DONE) return StoreResult::kNotFound;
    if (status != SQLITE_ROW) {
      Complain(connection->db(), "use invitation");
      return StoreResult::kFailed;
    }
    account = ColumnText(use, 0);
    // The second step lets the DELETE run to its end. The guard then resets it as the scope
    // closes, before the account is inserted.
    if (sqlite3_step(use) != SQLITE_DONE) return StoreResult::kFailed;
  }
  const StoreResult added = InsertAccount(*connection, account, hash);
  // kExists means the name is taken. Returning here rolls the deletion back, so the invitation
  // stays unused.
  if (added != StoreResult::kDone) return added;
  return transaction.Commit() ? StoreResult::kDone : StoreResult::kFailed;
}

}  // namespace step_service::sqlite
