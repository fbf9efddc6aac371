/*
 * Opens the PostgreSQL account store and runs each of its operations as parameterised statements.
 * OpenPostgresStore connects once, brings the schema up to date on that connection and passes it
 * to the new store with Adopt. Every operation goes through Run or straight through
 * OnOneConnection, which borrows a connection from pool_ and wraps the work in BEGIN and COMMIT
 * when asked. On a lost or read-only server it discards the connection, clears the pool and tries
 * once more. Each method then turns the Answer into a StoreResult, using affected row counts,
 * empty results and SQLSTATE 23503 for the cases the caller tells apart.
 */
#include "service/postgres_store.h"

#include <algorithm>
#include <cstring>

#include "service/local_time.h"
#include "service/postgres_store_impl.h"

namespace step_service {

std::unique_ptr<AccountStore> OpenPostgresStore(const std::string& uri) {
  auto first = postgres::Connection::Open(uri);
  // A store whose schema cannot be made is never returned; the caller gets nothing.
  if (!first || !postgres::MakeSchema(*first)) return nullptr;
  auto store = std::make_unique<postgres::PostgresStore>(uri);
  store->Adopt(std::move(first));
  return store;
}

namespace postgres {

namespace {

// A fault that a new connection may cure: the old one's server went away or became a standby.
bool WorthAnotherConnection(const Answer& answer) {
  return answer.status == StoreResult::kUnavailable &&
         (answer.fault == StoreFault::kLost || answer.fault == StoreFault::kReadOnly);
}

}  // namespace

Answer PostgresStore::Run(const char* sql, std::initializer_list<Param> params) {
  // Not a transaction; the lambda captures sql and params by reference, which holds because
  // OnOneConnection calls it before Run returns.
  return OnOneConnection(false,
                         [&](Connection& connection) { return connection.Run(sql, params); });
}

Answer PostgresStore::OnOneConnection(bool transaction,
                                      const std::function<Answer(Connection&)>& body) {
  // At most two attempts: attempt 0 and, only after kLost or kReadOnly, attempt 1 on a fresh
  // connection; kTimedOut and kUnconfirmed end at once.
  for (int attempt = 0;; ++attempt) {
    auto connection = pool_.Borrow();
    // No connection to lend is reported as a lost server and not retried.
    if (!connection) return Answer{StoreResult::kUnavailable, nullptr, {}, StoreFault::kLost};
    Answer answer =
        transaction ? connection->Run("BEGIN", {}) : Answer{StoreResult::kDone, nullptr, {}};
    if (answer.status == StoreResult::kDone) answer = body(*connection);
    // A connection found unusable is not asked for anything more.
    if (transaction && answer.status != StoreResult::kUnavailable) {
      Answer ended =
          connection->Run(answer.status == StoreResult::kDone ? "COMMIT" : "ROLLBACK", {});
      // If COMMIT or ROLLBACK does not end in kDone its answer replaces the body's: a kDone body
      // whose COMMIT times out is reported as kUnavailable.
      if (ended.status != StoreResult::kDone) answer = std::move(ended);
    }
    if (answer.status != StoreResult::kUnavailable) return answer;
    // Any kUnavailable answer drops this connection and clears the pool, whether or not another
    // attempt follows.
    connection.Discard();
    pool_.Clear();
    if (attempt == 1 || !WorthAnotherConnection(answer)) return answer;
  }
}

StoreResult PostgresStore::AddAccount(std::string_view name, const PasswordHash& hash) {
  const std::string createdAt = LocalStampNow().timestamp;
  const std::string n = std::to_string(hash.cost.n);
  const std::string r = std::to_string(hash.cost.r);
  const std::string p = std::to_string(hash.cost.p);
  const Answer answer =
      Run("INSERT INTO accounts(name, salt, hash, scrypt_n, scrypt_r, scrypt_p, created_at) "
          "VALUES($1, $2, $3, $4, $5, $6, $7) ON CONFLICT(name) DO NOTHING",
          {{name}, {hash.salt, true}, {hash.hash, true}, {n}, {r}, {p}, {createdAt}});
  if (answer.status != StoreResult::kDone) return answer.status;
  // With ON CONFLICT DO NOTHING an existing name inserts zero rows, so PQcmdTuples gives "0" and
  // the result is kExists.
  return std::strcmp(PQcmdTuples(answer.rows.get()), "1") == 0 ? StoreResult::kDone
                                                               : StoreResult::kExists;
}

StoreResult PostgresStore::ListAccounts(std::vector<AccountInfo>& accounts) {
  // Cleared first, so a failed call leaves the vector empty.
  accounts.clear();
  const Answer answer = Run("SELECT name, created_at FROM accounts ORDER BY name", {});
  if (answer.status != StoreResult::kDone) return answer.status;
  const PGresult* rows = answer.rows.get();
  for (int row = 0; row < PQntuples(rows); ++row) {
    accounts.push_back({Text(rows, row, 0), Text(rows, row, 1)});
  }
  return StoreResult::kDone;
}

StoreResult PostgresStore::FindPasswordHash(std::string_view name, PasswordHash& hash) {
  const Answer answer = Run(
      "SELECT salt, hash, scrypt_n, scrypt_r, scrypt_p FROM accounts WHERE name = $1", {{name}});
  if (answer.status != StoreResult::kDone) return answer.status;
  const PGresult* rows = answer.rows.get();
  if (PQntuples(rows) == 0) return StoreResult::kNotFound;
  // Statements ask for text results, so BYTEA columns come back escaped and Bytes unescapes them;
  // the cost columns are parsed from their decimal text.
  hash.salt = Bytes(rows, 0, 0);
  hash.hash = Bytes(rows, 0, 1);
  hash.cost.n = std::stoull(Text(rows, 0, 2));
  hash.cost.r = static_cast<uint32_t>(std::stoul(Text(rows, 0, 3)));
  hash.cost.p = static_cast<uint32_t>(std::stoul(Text(rows, 0, 4)));
  return StoreResult::kDone;
}

StoreResult PostgresStore::SetPasswordHash(std::string_view name, const PasswordHash& hash) {
  const std::string n = std::to_string(hash.cost.n);
  const std::string r = std::to_string(hash.cost.r);
  const std::string p = std::to_string(hash.cost.p);
  const Answer answer =
      Run("UPDATE accounts SET salt = $2, hash = $3, scrypt_n = $4, scrypt_r = $5, scrypt_p = $6 "
          "WHERE name = $1",
          {{name}, {hash.salt, true}, {hash.hash, true}, {n}, {r}, {p}});
  if (answer.status != StoreResult::kDone) return answer.status;
  // Zero rows updated means no account of that name.
  return std::strcmp(PQcmdTuples(answer.rows.get()), "1") == 0 ? StoreResult::kDone
                                                               : StoreResult::kNotFound;
}

StoreResult PostgresStore::RecordSteps(std::string_view name, std::string_view day, int steps,
                                       std::string_view setAt) {
  const std::string count = std::to_string(steps);
  // One statement: of two instances writing the same day at once, the later commit stays and
  // neither fails (ON CONFLICT waits for the other's row instead of raising).
  const Answer answer = Run(
      "INSERT INTO daily_steps(account, day, steps, set_at) VALUES($1, $2, $3, $4) "
      "ON CONFLICT(account, day) DO UPDATE SET steps = excluded.steps, set_at = excluded.set_at",
      {{name}, {day}, {count}, {setAt}});
  // 23503 here means the account does not exist.
  if (answer.status == StoreResult::kFailed && answer.state == "23503") {
    return StoreResult::kNotFound;
  }
  return answer.status;
}

StoreResult PostgresStore::ListSteps(std::string_view name, std::string_view sinceDay,
                                     std::vector<DayRecord>& days) {
  days.clear();
  // One statement, so the account check and the rows agree: no row means no account, a row
  // without a day an account with nothing recorded.
  const Answer answer =
      Run("SELECT d.day, d.steps, d.set_at FROM accounts a "
          "LEFT JOIN daily_steps d ON d.account = a.name AND d.day >= $2 WHERE a.name = $1 "
          "ORDER BY d.day DESC",
          {{name}, {sinceDay}});
  if (answer.status != StoreResult::kDone) return answer.status;
  const PGresult* rows = answer.rows.get();
  // For example, an account with no day on or after sinceDay yields one row whose day is NULL,
  // skipped below, so days is empty and the result is kDone; an unknown account yields no row at
  // all.
  if (PQntuples(rows) == 0) return StoreResult::kNotFound;
  for (int row = 0; row < PQntuples(rows); ++row) {
    if (PQgetisnull(rows, row, 0)) continue;
    days.push_back({Text(rows, row, 0), std::stoi(Text(rows, row, 1)), Text(rows, row, 2)});
  }
  return StoreResult::kDone;
}

StoreResult PostgresStore::SettleFailures(const std::vector<FailureKey>& keys, int64_t sinceMs,
                                          FailureChange change, int64_t atMs,
                                          int64_t forgetBeforeMs,
                                          std::optional<int64_t>& lockedAtMs) {
  const std::string since = std::to_string(sinceMs);
  auto settle = [&](Connection& connection) -> Answer {
    // Reset inside the body, so a second attempt in OnOneConnection does not keep a time found by
    // the first.
    lockedAtMs.reset();
    // Under READ COMMITTED each statement sees what was committed before it began, so the
    // counts below are read only once the keys' locks are held: whoever held them has committed.
    for (const FailureKey& key : keys) {
      if (change == FailureChange::kNone) break;
      // One transaction-scoped lock per key, taken in the order of keys and released at COMMIT or
      // ROLLBACK; hashtextextended maps the key text to the lock's 64-bit id.
      Answer locked =
          connection.Run("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))", {{key.key}});
      if (locked.status != StoreResult::kDone) return locked;
    }
    for (const FailureKey& key : keys) {
      // OFFSET limit - 1 picks the limit-th most recent failure since sinceMs: with limit 5 and
      // seven failures, OFFSET 4 returns the fifth newest; with four failures no row comes back
      // and the key is not at its limit.
      const std::string offset = std::to_string(key.limit - 1);
      Answer found = connection.Run(
          "SELECT at_ms FROM sign_in_failures WHERE key = $1 AND at_ms >= $2 "
          "ORDER BY at_ms DESC LIMIT 1 OFFSET $3",
          {{key.key}, {since}, {offset}});
      if (found.status != StoreResult::kDone) return found;
      if (PQntuples(found.rows.get()) == 1) {
        // lockedAtMs ends as the latest such time across all keys.
        lockedAtMs =
            std::max<int64_t>(lockedAtMs.value_or(0), std::stoll(Text(found.rows.get(), 0, 0)));
      }
    }
    // A key at its limit, or a read-only call, writes nothing.
    if (lockedAtMs || change == FailureChange::kNone) {
      return Answer{StoreResult::kDone, nullptr, {}};
    }
    if (change == FailureChange::kClearFirstKey) {
      // Only keys.front() is cleared; the other keys keep their failures.
      return connection.Run("DELETE FROM sign_in_failures WHERE key = $1", {{keys.front().key}});
    }
    const std::string at = std::to_string(atMs);
    const std::string forgetBefore = std::to_string(forgetBeforeMs);
    for (const FailureKey& key : keys) {
      // The CTE also prunes every key's failures older than forgetBeforeMs, so the table is
      // trimmed as failures are recorded.
      Answer recorded = connection.Run(
          "WITH aged AS (DELETE FROM sign_in_failures WHERE at_ms < $3) "
          "INSERT INTO sign_in_failures(key, at_ms) VALUES($1, $2)",
          {{key.key}, {at}, {forgetBefore}});
      if (recorded.status != StoreResult::kDone) return recorded;
    }
    return Answer{StoreResult::kDone, nullptr, {}};
  };
  // Only reading needs no lock and no transaction.
  return OnOneConnection(change != FailureChange::kNone, settle).status;
}

StoreResult PostgresStore::CountKeysAtLimit(std::string_view prefix, int limit, int64_t sinceMs,
                                            int64_t& count) {
  const std::string since = std::to_string(sinceMs);
  const std::string atLimit = std::to_string(limit);
  const Answer answer =
      Run("SELECT count(*) FROM (SELECT key FROM sign_in_failures WHERE at_ms >= $2 "
          "AND starts_with(key, $1) GROUP BY key HAVING count(*) >= $3) AS locked",
          {{prefix}, {since}, {atLimit}});
  if (answer.status != StoreResult::kDone) return answer.status;
  // count(*) over the grouped subquery always yields one row, 0 when no key with the prefix has
  // limit or more failures since sinceMs.
  count = std::stoll(Text(answer.rows.get(), 0, 0));
  return StoreResult::kDone;
}

}  // namespace postgres
}  // namespace step_service
