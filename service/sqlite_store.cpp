/*
 * Opens the SQLite-backed account store and implements its accounts, daily step counts and sign-in
 * failure records. OpenSqliteStore narrows the file modes, opens one connection, switches it to
 * WAL and updates the tables, and only then hands that connection to the store. Each method
 * borrows a connection, prepares its statement through the cache, binds, steps and maps the
 * outcome onto StoreResult. kNotFound means a missing row or account, kExists a taken name, and
 * kFailed comes after a complaint on standard error. Sign-in failures are counted and changed
 * under one write lock, so processes sharing the file agree.
 */
#include "service/sqlite_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "service/local_time.h"
#include "service/sqlite_store_impl.h"

namespace step_service {
namespace {

using namespace sqlite;

// Makes the database file 0600 before SQLite opens it: SQLite creates the -wal and -shm files
// with the database file's mode, so the three stay private to this user. A file or leftover
// -wal/-shm that others could read is narrowed, and said so.
bool MakeStoreFilesPrivate(const std::string& path, bool create) {
  // Before anything is opened or narrowed: a folder named by mistake keeps its mode.
  struct stat existing {};
  // stat fails on a missing file, and that is expected: the open below either creates the file or
  // reports the error.
  if (stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
    std::fprintf(stderr, "store: %s is %s, not a database file\n", path.c_str(),
                 S_ISDIR(existing.st_mode) ? "a folder" : "no regular file");
    return false;
  }
  // O_CREAT with mode 0600 makes a new file private from the start, since the umask can only
  // narrow it further. Without `create`, a missing file stops here. The descriptor exists only to
  // create the file.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
  if (fd < 0) {
    std::fprintf(stderr, "store: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  close(fd);
  for (const std::string& file : {path, path + "-wal", path + "-shm"}) {
    struct stat status {};
    // Files that do not exist are skipped, and so are files with no group or other permission
    // bits. Example: 0644 & 0077 = 044, so such a file is narrowed and reported as "mode 644".
    if (stat(file.c_str(), &status) != 0 || (status.st_mode & 0077) == 0) continue;
    if (chmod(file.c_str(), 0600) != 0) {
      std::fprintf(stderr, "store: cannot make %s private: %s\n", file.c_str(),
                   std::strerror(errno));
      return false;
    }
    std::fprintf(stderr, "store: %s was readable by others (mode %03o); now 0600\n", file.c_str(),
                 static_cast<unsigned>(status.st_mode & 0777));
  }
  return true;
}

// The switch needs the file to itself for a moment and SQLite does not wait for that through the
// busy handler, so a store opened by several processes at once (account commands beside a
// starting service) tries again until the busy time-out has passed.
bool SwitchToWal(sqlite3* db) {
  // The switch is retried every 10 ms until kBusyTimeoutMs (10000 ms) has passed, about a thousand
  // attempts in all.
  for (int waitedMs = 0;; waitedMs += 10) {
    sqlite3_stmt* mode = nullptr;
    // The statement is prepared here rather than through the cache, and it is finalized on every
    // pass.
    int result = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &mode, nullptr);
    if (result == SQLITE_OK) result = sqlite3_step(mode);
    const bool switched = result == SQLITE_ROW && ColumnText(mode, 0) == "wal";
    sqlite3_finalize(mode);
    if (switched) return true;
    // Only busy or locked is worth waiting for; any other result fails at once.
    if ((result != SQLITE_BUSY && result != SQLITE_LOCKED) || waitedMs >= kBusyTimeoutMs) {
      Complain(db, "cannot switch to WAL mode");
      return false;
    }
    sqlite3_sleep(10);
  }
}

}  // namespace

std::unique_ptr<AccountStore> OpenSqliteStore(const std::string& path, const OpenOptions& options) {
  // Order matters. Modes are narrowed before SQLite creates -wal and -shm, and the schema is made
  // after the switch to WAL.
  if (!MakeStoreFilesPrivate(path, options.create)) return nullptr;
  auto first = Connection::Open(path, options);
  if (!first) return nullptr;
  if (!SwitchToWal(first->db())) return nullptr;
  if (!MakeSchema(*first)) return nullptr;

  auto store = std::make_unique<SqliteStore>(path);
  // The connection that did the setup is handed over to the store.
  store->Adopt(std::move(first));
  return store;
}

namespace sqlite {

// Runs one statement that returns no rows. kDone does not say how many rows changed.
StoreResult SqliteStore::Change(const char* sql, const char* what,
                                const std::function<void(sqlite3_stmt*)>& bind) {
  auto connection = Borrow();
  if (!connection) return StoreResult::kFailed;
  sqlite3_stmt* statement = connection->Prepare(sql);
  if (!statement) return StoreResult::kFailed;
  StepGuard guard(statement);
  bind(statement);
  if (sqlite3_step(statement) != SQLITE_DONE) {
    Complain(connection->db(), what);
    return StoreResult::kFailed;
  }
  return StoreResult::kDone;
}

StoreResult SqliteStore::AddAccount(std::string_view name, const PasswordHash& hash) {
  auto connection = Borrow();
  if (!connection) return StoreResult::kFailed;
  // kExists when the name is already taken.
  return InsertAccount(*connection, name, hash);
}

StoreResult SqliteStore::ListAccounts(std::vector<AccountInfo>& accounts) {
  // The list is cleared first, so it holds only rows from this call.
  accounts.clear();
  auto connection = Borrow();
  if (!connection) return StoreResult::kFailed;
  sqlite3_stmt* select = connection->Prepare("SELECT name, created_at FROM accounts ORDER BY name");
  if (!select) return StoreResult::kFailed;
  StepGuard guard(select);
  int status;
  // Rows arrive sorted by name. The loop stops at the first status that is not a row, and success
  // requires that status to be SQLITE_DONE.
  while ((status = sqlite3_step(select)) == SQLITE_ROW) {
    accounts.push_back({ColumnText(select, 0), ColumnText(select, 1)});
  }
  if (status != SQLITE_DONE) {
    Complain(connection->db(), "list accounts");
    return StoreResult::kFailed;
  }
  return StoreResult::kDone;
}

StoreResult SqliteStore::FindPasswordHash(std::string_view name, PasswordHash& hash) {
  auto connection = Borrow();
  if (!connection) return StoreResult::kFailed;
  sqlite3_stmt* select = connection->Prepare(
      "SELECT salt, hash, scrypt_n, scrypt_r, scrypt_p FROM accounts WHERE name = ?1");
  if (select) BindText(select, 1, name);
  return StepOne(*connection, select, "find account", [&](sqlite3_stmt* row) {
    hash.salt = ColumnBlob(row, 0);
    hash.hash = ColumnBlob(row, 1);
    // The cost values are stored as signed 64-bit integers and cast back on reading.
    hash.cost.n = static_cast<uint64_t>(sqlite3_column_int64(row, 2));
    hash.cost.r = static_cast<uint32_t>(sqlite3_column_int64(row, 3));
    hash.cost.p = static_cast<uint32_t>(sqlite3_column_int64(row, 4));
  });
}

StoreResult SqliteStore::SetPasswordHash(std::string_view name, const PasswordHash& hash) {
  auto connection = Borrow();
  if (!connection) return StoreResult::kFailed;
  sqlite3_stmt* update = connection->Prepare(
      "UPDATE accounts SET salt = ?2, hash = ?3, scrypt_n = ?4, scrypt_r = ?5, scrypt_p = ?6 "
      "WHERE name = ?1");
  if (!update) return StoreResult::kFailed;
  StepGuard guard(update);
  BindText(update, 1, name);
  BindBlob(update, 2, hash.salt);
  BindBlob(update, 3, hash.hash);
  sqlite3_bind_int64(update, 4, static_cast<sqlite3_int64>(hash.cost.n));
  sqlite3_bind_int64(update, 5, hash.cost.r);
  sqlite3_bind_int64(update, 6, hash.cost.p);
  if (sqlite3_step(update) != SQLITE_DONE) {
    Complain(connection->db(), "set password");
    return StoreResult::kFailed;
  }
  // name is the primary key, so at most one row changes, and zero changes means there is no such
  // account.
  return sqlite3_changes(connection->db()) == 1 ? StoreResult::kDone : StoreResult::kNotFound;
}

StoreResult SqliteStore::RecordSteps(std::string_view name, std::string_view day, int steps,
                                     std::string_view setAt) {
  auto connection = Borrow();
  if (!connection) return StoreResult::kFailed;
  sqlite3_stmt* upsert = connection->Prepare(
      "INSERT INTO daily_steps(account, day, steps, set_at) VALUES(?1, ?2, ?3, ?4) "
      "ON CONFLICT(account, day) DO UPDATE SET steps = excluded.steps, set_at = excluded.set_at");
  if (!upsert) return StoreResult::kFailed;
  StepGuard guard(upsert);
  BindText(upsert, 1, name);
  BindText(upsert, 2, day);
  sqlite3_bind_int(upsert, 3, steps);
  BindText(upsert, 4, setAt);
  const int status = sqlite3_step(upsert);
  if (status == SQLITE_DONE) return StoreResult::kDone;
  // A broken foreign key means the account does not exist.
  if (sqlite3_extended_errcode(connection->db()) == SQLITE_CONSTRAINT_FOREIGNKEY) {
    return StoreResult::kNotFound;
  }
  Complain(connection->db(), "record steps");
  return StoreResult::kFailed;
}

StoreResult SqliteStore::ListSteps(std::string_view name, std::string_view sinceDay,
                                   std::vector<DayRecord>& days) {
  days.clear();
  auto connection = Borrow();
  if (!connection) return StoreResult::kFailed;
  // One read transaction, so the account check and the rows agree.
  if (!connection->Execute("BEGIN")) return StoreResult::kFailed;
  StoreResult result = StoreResult::kFailed;
  sqlite3_stmt* exists = connection->Prepare("SELECT 1 FROM accounts WHERE name = ?1");
  sqlite3_stmt* select = connection->Prepare(
      "SELECT day, steps, set_at FROM daily_steps WHERE account = ?1 AND day >= ?2 "
      "ORDER BY day DESC");
  if (exists && select) {
    StepGuard existsGuard(exists);
    StepGuard selectGuard(select);
    BindText(exists, 1, name);
    BindText(select, 1, name);
    BindText(select, 2, sinceDay);
    // The account is checked first. kNotFound comes only when its row is absent; an account with
    // no days in range gives kDone and an empty list.
    const int found = sqlite3_step(exists);
    if (found == SQLITE_DONE) {
      result = StoreResult::kNotFound;
    } else if (found == SQLITE_ROW) {
      int status;
      while ((status = sqlite3_step(select)) == SQLITE_ROW) {
        days.push_back(
            {ColumnText(select, 0), sqlite3_column_int(select, 1), ColumnText(select, 2)});
      }
      // Days are compared as text, and rows come newest day first.
      result = status == SQLITE_DONE ? StoreResult::kDone : StoreResult::kFailed;
    }
    if (result == StoreResult::kFailed) Complain(connection->db(), "list steps");
  }
  // COMMIT ends the read transaction on every path, failures included; there is nothing to write.
  connection->Execute("COMMIT");
  return result;
}

namespace {

// The latest time at which one of `keys` had its limit-th newest failure since `sinceMs`.
StoreResult FindLockedAt(Connection& connection, const std::vector<AccountStore::FailureKey>& keys,
                         int64_t sinceMs, std::optional<int64_t>& lockedAtMs) {
  lockedAtMs.reset();
  for (const AccountStore::FailureKey& key : keys) {
    sqlite3_stmt* select = connection.Prepare(
        "SELECT at_ms FROM sign_in_failures WHERE key = ?1 AND at_ms >= ?2 "
        "ORDER BY at_ms DESC LIMIT 1 OFFSET ?3");
    if (select) {
      BindText(select, 1, key.key);
      sqlite3_bind_int64(select, 2, sinceMs);
      sqlite3_bind_int(select, 3, key.limit - 1);
    }
    const StoreResult found = StepOne(connection, select, "find failures", [&](sqlite3_stmt* row) {
      // Across keys the latest such time wins. lockedAtMs stays unset when no key has reached its
      // limit.
      lockedAtMs = std::max<int64_t>(lockedAtMs.value_or(0), sqlite3_column_int64(row, 0));
    });
    // A key with no row is simply not locked; only an error stops the loop.
    if (found == StoreResult::kFailed) return found;
  }
  return StoreResult::kDone;
}

StoreResult RecordFailures(Connection& connection,
                           const std::vector<AccountStore::FailureKey>& keys, int64_t atMs,
                           int64_t forgetBeforeMs) {
  sqlite3_stmt* insert =
      connection.Prepare("INSERT INTO sign_in_failures(key, at_ms) VALUES(?1, ?2)");
  sqlite3_stmt* forget = connection.Prepare("DELETE FROM sign_in_failures WHERE at_ms < ?1");
  if (!insert || !forget) return StoreResult::kFailed;
  StepGuard forgetGuard(forget);
  sqlite3_bind_int64(forget, 1, forgetBeforeMs);
  // Failures older than forgetBeforeMs are dropped for every key before the new ones are added, so
  // stale rows do not pile up.
  bool done = sqlite3_step(forget) == SQLITE_DONE;
  for (const AccountStore::FailureKey& key : keys) {
    // Each key gets one row at atMs, and the guard resets the insert after each step so it can be
    // bound again. Once `done` is false, && skips stepping the keys that remain.
    StepGuard insertGuard(insert);
    BindText(insert, 1, key.key);
    sqlite3_bind_int64(insert, 2, atMs);
    done = done && sqlite3_step(insert) == SQLITE_DONE;
  }
  if (done) return StoreResult::kDone;
  Complain(connection.db(), "record failure");
  return StoreResult::kFailed;
}

}  // namespace

StoreResult SqliteStore::SettleFailures(const std::vector<FailureKey>& keys, int64_t sinceMs,
                                        FailureChange change, int64_t atMs, int64_t forgetBeforeMs,
                                        std::optional<int64_t>& lockedAtMs) {
  auto connection = Borrow();
  if (!connection) return StoreResult::kFailed;
  // Reading alone needs no write lock.
  if (change == FailureChange::kNone) {
    return FindLockedAt(*connection, keys, sinceMs, lockedAtMs);
  }
  // The write lock, taken before reading, keeps every other connection to the file (in any
  // process) out from the count to the change.
  WriteTransaction transaction(*connection);
  if (!transaction.open()) return StoreResult::kFailed;
  StoreResult result = FindLockedAt(*connection, keys, sinceMs, lockedAtMs);
  // A change is made only when no key is locked, so a locked source's failures are neither added
  // to nor cleared.
  if (result == StoreResult::kDone && !lockedAtMs) {
    if (change == FailureChange::kRecord) {
      result = RecordFailures(*connection, keys, atMs, forgetBeforeMs);
    } else {
      // This branch deletes only the rows of keys.front(), so `keys` must not be empty here.
      sqlite3_stmt* erase = connection->Prepare("DELETE FROM sign_in_failures WHERE key = ?1");
      if (!erase) return StoreResult::kFailed;
      StepGuard guard(erase);
      BindText(erase, 1, keys.front().key);
      if (sqlite3_step(erase) != SQLITE_DONE) {
        Complain(connection->db(), "clear failures");
        result = StoreResult::kFailed;
      }
    }
  }
  // Commit happens only on success; other results and the earlier returns leave the destructor to
  // roll back. When a key was locked nothing changed, and the empty transaction is committed.
  if (result == StoreResult::kDone && !transaction.Commit()) return StoreResult::kFailed;
  return result;
}

StoreResult SqliteStore::CountKeysAtLimit(std::string_view prefix, int limit, int64_t sinceMs,
                                          int64_t& count) {
  auto connection = Borrow();
  if (!connection) return StoreResult::kFailed;
  sqlite3_stmt* select = connection->Prepare(
      "SELECT count(*) FROM (SELECT key FROM sign_in_failures WHERE at_ms >= ?2 "
      "AND substr(key, 1, length(?1)) = ?1 GROUP BY key HAVING count(*) >= ?3)");
  if (select) {
    BindText(select, 1, prefix);
    sqlite3_bind_int64(select, 2, sinceMs);
    sqlite3_bind_int(select, 3, limit);
  }
  return StepOne(*connection, select, "count locked keys",
                 [&](sqlite3_stmt* row) { count = sqlite3_column_int64(row, 0); });
}

// Runs on the caller's connection, so inside RedeemInvitation it joins that transaction.
StoreResult InsertAccount(Connection& connection, std::string_view name, const PasswordHash& hash) {
  sqlite3_stmt* insert = connection.Prepare(
      "INSERT INTO accounts(name, salt, hash, scrypt_n, scrypt_r, scrypt_p, created_at) "
      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(name) DO NOTHING");
  if (!insert) return StoreResult::kFailed;
  StepGuard guard(insert);
  // The creation time is recorded as local-time text.
  const std::string createdAt = LocalStampNow().timestamp;
  BindText(insert, 1, name);
  BindBlob(insert, 2, hash.salt);
  BindBlob(insert, 3, hash.hash);
  sqlite3_bind_int64(insert, 4, static_cast<sqlite3_int64>(hash.cost.n));
  sqlite3_bind_int64(insert, 5, hash.cost.r);
  sqlite3_bind_int64(insert, 6, hash.cost.p);
  BindText(insert, 7, createdAt);
  if (sqlite3_step(insert) != SQLITE_DONE) {
    Complain(connection.db(), "add account");
    return StoreResult::kFailed;
  }
  return sqlite3_changes(connection.db()) == 1 ? StoreResult::kDone : StoreResult::kExists;
}

}  // namespace sqlite
}  // namespace step_service
