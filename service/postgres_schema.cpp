/*
 * Brings the store's tables up to kSchemaVersion in one transaction. Migrate opens the transaction
 * with Execute, takes a transaction-scoped advisory lock and makes sure schema_version exists. It
 * then reads the stored version, runs each missing entry of kMigrations in order, rewrites the
 * stamp and commits. MakeSchema rolls back when any of these steps fails, so a store is either
 * fully migrated or left as it was.
 */
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "service/postgres_store_impl.h"

namespace step_service::postgres {
namespace {

// What each release added to the tables: kMigrations[v - 1] takes a store of version v - 1 to v.
constexpr const char* kMigrations[] = {
    R"sql(
CREATE TABLE IF NOT EXISTS accounts(
  name TEXT PRIMARY KEY,
  salt BYTEA NOT NULL,
  hash BYTEA NOT NULL,
  scrypt_n BIGINT NOT NULL,
  scrypt_r INTEGER NOT NULL,
  scrypt_p INTEGER NOT NULL,
  created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS daily_steps(
  account TEXT NOT NULL REFERENCES accounts(name) ON DELETE CASCADE,
  day TEXT NOT NULL,
  steps INTEGER NOT NULL,
  set_at TEXT NOT NULL,
  PRIMARY KEY(account, day));
CREATE TABLE IF NOT EXISTS sign_in_failures(
  key TEXT NOT NULL,
  at_ms BIGINT NOT NULL);
CREATE INDEX IF NOT EXISTS sign_in_failures_by_key ON sign_in_failures(key, at_ms);
CREATE INDEX IF NOT EXISTS sign_in_failures_by_age ON sign_in_failures(at_ms);
)sql",
    R"sql(
CREATE TABLE sessions(
  id_hash BYTEA PRIMARY KEY,
  account TEXT NOT NULL REFERENCES accounts(name) ON DELETE CASCADE,
  created_ms BIGINT NOT NULL,
  seen_ms BIGINT NOT NULL);
CREATE INDEX sessions_by_account ON sessions(account);
CREATE INDEX sessions_by_seen ON sessions(seen_ms);
CREATE TABLE invitations(
  token_hash BYTEA PRIMARY KEY,
  account TEXT NOT NULL,
  expires_ms BIGINT NOT NULL);
)sql",
};
// kMigrations has two entries, so this pins kSchemaVersion to 2 and keeps kMigrations[next - 1] in
// Migrate inside the array.
static_assert(std::size(kMigrations) == kSchemaVersion);

// The version the store carries, 0 for a new one; -1 when it cannot be read.
int ReadVersion(Connection& connection) {
  // Sent with PQexec on the connection that holds the open transaction, so it sees the
  // schema_version table created earlier in it; coalesce turns an empty table into 0.
  const Result result(
      PQexec(connection.conn(), "SELECT coalesce(max(version), 0) FROM schema_version"));
  if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) != 1) {
    std::fprintf(stderr, "store: %s", PQerrorMessage(connection.conn()));
    return -1;
  }
  return std::atoi(PQgetvalue(result.get(), 0, 0));
}

bool Migrate(Connection& connection) {
  // The lock is held to the end of the transaction, so instances starting together take turns.
  if (!connection.Execute("SET client_min_messages = warning; BEGIN; "
                          "SELECT pg_advisory_xact_lock(7365620); "
                          "CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)")) {
    return false;
  }
  const int version = ReadVersion(connection);
  // A stored version for which IsKnownSchemaVersion is false is refused, and MakeSchema then rolls
  // the transaction back.
  if (version < 0 || (version > 0 && !IsKnownSchemaVersion(version))) return false;
  // From version 1 only kMigrations[1] runs; from 0 both run, in order.
  for (int next = version + 1; next <= kSchemaVersion; ++next) {
    if (!connection.Execute(kMigrations[next - 1])) return false;
  }
  if (version < kSchemaVersion) {
    const std::string stamp =
        "DELETE FROM schema_version; INSERT INTO schema_version(version) "
        "VALUES(" +
        std::to_string(kSchemaVersion) + ")";
    if (!connection.Execute(stamp.c_str())) return false;
  }
  if (!connection.Execute("COMMIT")) return false;
  // A new store (version 0) is not reported.
  if (version > 0 && version < kSchemaVersion) {
    std::fprintf(stderr, "store: tables brought from schema version %d to %d\n", version,
                 kSchemaVersion);
  }
  return true;
}

}  // namespace

bool MakeSchema(Connection& connection) {
  if (Migrate(connection)) return true;
  connection.Execute("ROLLBACK");
  return false;
}

}  // namespace step_service::postgres
