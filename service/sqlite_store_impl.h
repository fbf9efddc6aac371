#pragma once

// The SQLite store's class, shared by the files that implement its parts.
#include <functional>
#include <memory>
#include <string>

#include "service/account_store.h"
#include "service/connection_pool.h"
#include "service/sqlite_connection.h"

namespace step_service::sqlite {

class SqliteStore final : public AccountStore {
 public:
  explicit SqliteStore(std::string path)
      : pool_([path = std::move(path)] { return Connection::Open(path, {.create = false}); }) {}

  // Keeps `connection` as the first of the pool.
  void Adopt(std::unique_ptr<Connection> connection) { pool_.GiveBack(std::move(connection)); }

  // sqlite_store.cpp
  StoreResult AddAccount(std::string_view name, const PasswordHash& hash) override;
  StoreResult ListAccounts(std::vector<AccountInfo>& accounts) override;
  StoreResult FindPasswordHash(std::string_view name, PasswordHash& hash) override;
  StoreResult SetPasswordHash(std::string_view name, const PasswordHash& hash) override;
  StoreResult RecordSteps(std::string_view name, std::string_view day, int steps,
                          std::string_view setAt) override;
  StoreResult ListSteps(std::string_view name, std::string_view sinceDay,
                        std::vector<DayRecord>& days) override;
  StoreResult SettleFailures(const std::vector<FailureKey>& keys, int64_t sinceMs,
                             FailureChange change, int64_t atMs, int64_t forgetBeforeMs,
                             std::optional<int64_t>& lockedAtMs) override;
  StoreResult CountKeysAtLimit(std::string_view prefix, int limit, int64_t sinceMs,
                               int64_t& count) override;

  // sqlite_sessions.cpp
  StoreResult AddSession(std::string_view idHash, std::string_view account, int64_t nowMs) override;
  StoreResult FindSession(std::string_view idHash, SessionRecord& session) override;
  StoreResult TouchSession(std::string_view idHash, int64_t seenMs) override;
  StoreResult DeleteSession(std::string_view idHash) override;
  StoreResult DeleteOtherSessions(std::string_view account, std::string_view keepIdHash) override;
  StoreResult DeleteExpiredSessions(int64_t seenBeforeMs, int64_t createdBeforeMs) override;
  StoreResult AddInvitation(std::string_view tokenHash, std::string_view account, int64_t expiresMs,
                            int64_t nowMs) override;
  StoreResult FindInvitation(std::string_view tokenHash, int64_t nowMs,
                             std::string& account) override;
  StoreResult RedeemInvitation(std::string_view tokenHash, int64_t nowMs, const PasswordHash& hash,
                               std::string& account) override;

 private:
  ConnectionPool<Connection>::Lease Borrow() { return pool_.Borrow(); }
  // Runs one statement that changes rows and expects no result rows; says `what` failed.
  StoreResult Change(const char* sql, const char* what,
                     const std::function<void(sqlite3_stmt*)>& bind);

  ConnectionPool<Connection> pool_;
};

// Adds an account on `connection` (inside the caller's transaction, if any): kDone, kExists when
// the name is taken, or kFailed.
StoreResult InsertAccount(Connection& connection, std::string_view name, const PasswordHash& hash);

// Makes the tables of a new store, or brings an older store's up to this release's, in one
// write transaction; false for a store of a newer release.
bool MakeSchema(Connection& connection);

}  // namespace step_service::sqlite
