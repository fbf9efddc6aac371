/*
 * Brings a store's tables up to kSchemaVersion. Inside one BEGIN IMMEDIATE transaction it reads
 * the stored version, runs each missing migration script in order and stamps the new version, so a
 * failure at any point rolls everything back. A store with an unknown version is left untouched.
 */
#include <cstdio>
#include <iterator>
#include <string>

#include "service/sqlite_store_impl.h"

namespace step_service::sqlite {
namespace {

// What each release added to the tables: kMigrations[v - 1] takes a store of version v - 1 to v.
constexpr const char* kMigrations[] = {
    R"sql(
CREATE TABLE IF NOT EXISTS accounts(
  name TEXT PRIMARY KEY NOT NULL,
  salt BLOB NOT NULL,
  hash BLOB NOT NULL,
  scrypt_n INTEGER NOT NULL,
  scrypt_r INTEGER NOT NULL,
  scrypt_p INTEGER NOT NULL,
  created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS daily_steps(
  account TEXT NOT NULL REFERENCES accounts(name) ON DELETE CASCADE,
  day TEXT NOT NULL,
  steps INTEGER NOT NULL,
  set_at TEXT NOT NULL,
  PRIMARY KEY(account, day)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS sign_in_failures(
  key TEXT NOT NULL,
  at_ms INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS sign_in_failures_by_key ON sign_in_failures(key, at_ms);
CREATE INDEX IF NOT EXISTS sign_in_failures_by_age ON sign_in_failures(at_ms);
)sql",
    R"sql(
CREATE TABLE sessions(
  id_hash BLOB PRIMARY KEY NOT NULL,
  account TEXT NOT NULL REFERENCES accounts(name) ON DELETE CASCADE,
  created_ms INTEGER NOT NULL,
  seen_ms INTEGER NOT NULL) WITHOUT ROWID;
CREATE INDEX sessions_by_account ON sessions(account);
CREATE INDEX sessions_by_seen ON sessions(seen_ms);
CREATE TABLE invitations(
  token_hash BLOB PRIMARY KEY NOT NULL,
  account TEXT NOT NULL,
  expires_ms INTEGER NOT NULL) WITHOUT ROWID;
)sql",
};
// Adding a migration without raising kSchemaVersion, or the reverse, fails to compile.
static_assert(std::size(kMigrations) == kSchemaVersion);

// The version the store carries, 0 for a new one; -1 when it cannot be read.
int ReadVersion(Connection& connection) {
  sqlite3_stmt* version =
      connection.Prepare("SELECT coalesce(max(version), 0) FROM schema_version");
  if (!version) return -1;
  StepGuard guard(version);
  if (sqlite3_step(version) != SQLITE_ROW) {
    Complain(connection.db(), "read the schema version");
    return -1;
  }
  // The value is read while the guard still holds the statement unreset.
  return sqlite3_column_int(version, 0);
}

}  // namespace

bool MakeSchema(Connection& connection) {
  // One write transaction, so that processes starting together agree.
  WriteTransaction transaction(connection);
  // When two processes start together, the second waits on the write lock and then finds the stamp
  // the first one wrote.
  if (!transaction.open() ||
      !connection.Execute("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)")) {
    return false;
  }
  const int version = ReadVersion(connection);
  // A version this build does not know stops the start before any table is touched.
  if (version < 0 || (version > 0 && !IsKnownSchemaVersion(version))) return false;
  if (version == kSchemaVersion) return transaction.Commit();
  // Example: a store at version 1 runs only kMigrations[1], and a new store at 0 runs both
  // scripts. The second script has no IF NOT EXISTS, so it depends on the stamp to run only once.
  for (int next = version + 1; next <= kSchemaVersion; ++next) {
    if (!connection.Execute(kMigrations[next - 1])) return false;
  }
  // The table holds a single row afterwards.
  const std::string stamp =
      "DELETE FROM schema_version; INSERT INTO schema_version(version) "
      "VALUES(" +
      std::to_string(kSchemaVersion) + ");";
  // Any return before Commit leaves the transaction's destructor to roll back.
  if (!connection.Execute(stamp.c_str()) || !transaction.Commit()) return false;
  // A new store gets no message; only an upgrade is reported.
  if (version > 0) {
    std::fprintf(stderr, "store: tables brought from schema version %d to %d\n", version,
                 kSchemaVersion);
  }
  return true;
}

}  // namespace step_service::sqlite
