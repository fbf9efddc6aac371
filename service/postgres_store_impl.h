#pragma once

// The PostgreSQL store's class, shared by the files that implement its parts.
#include <functional>
#include <memory>
#include <string>

#include "service/account_store.h"
#include "service/connection_pool.h"
#include "service/postgres_connection.h"

namespace step_service::postgres {

class PostgresStore final : public AccountStore {
 public:
  explicit PostgresStore(std::string uri)
      : pool_([uri = std::move(uri)] { return Connection::Open(uri); }) {}

  void Adopt(std::unique_ptr<Connection> connection) { pool_.GiveBack(std::move(connection)); }

  // postgres_store.cpp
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

  // postgres_sessions.cpp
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
  // Runs one statement. A connection that turns out dead (the server restarted since it was
  // last used) or read-only (its server is a standby now) is closed with every other idle one,
  // and the statement tried once more on a new connection, which the URI's
  // target_session_attrs sends to the primary; while there is none that fails too and the
  // caller hears kUnavailable. Every statement here may safely run twice. A statement past its
  // deadline is not tried again: the server is there but does not answer.
  Answer Run(const char* sql, std::initializer_list<Param> params);
  // Runs `body`'s statements on one connection, in one transaction when `transaction` (rolled
  // back unless `body` answers kDone), tried again as Run is.
  Answer OnOneConnection(bool transaction, const std::function<Answer(Connection&)>& body);

  ConnectionPool<Connection> pool_;
};

// Makes the tables of a new store, or brings an older store's up to this release's, in one
// transaction; false for a store of a newer release.
bool MakeSchema(Connection& connection);

}  // namespace step_service::postgres
