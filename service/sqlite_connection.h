#pragma once

#include <sqlite3.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "service/account_store.h"

namespace step_service::sqlite {

// How long a statement waits for another connection's write lock.
inline constexpr int kBusyTimeoutMs = 10000;

// Writes "store: WHAT: SQLite's message" to standard error.
void Complain(sqlite3* db, const char* what);

std::string ColumnText(sqlite3_stmt* statement, int column);
std::string ColumnBlob(sqlite3_stmt* statement, int column);

// Binds text or bytes that outlive the statement's step; empty ones as empty, not NULL.
void BindText(sqlite3_stmt* statement, int index, std::string_view text);
void BindBlob(sqlite3_stmt* statement, int index, std::string_view bytes);

// One SQLite connection and the statements prepared on it, kept for reuse.
class Connection {
 public:
  // Nothing (and a line on standard error) when the file cannot be opened.
  static std::unique_ptr<Connection> Open(const std::string& path, bool create);
  ~Connection();

  sqlite3* db() const { return db_; }

  // Runs a script of plain statements; false (said on standard error) when one fails.
  bool Execute(const char* sql);

  // The prepared statement for `sql` (a string literal), reset and unbound; null on failure.
  sqlite3_stmt* Prepare(const char* sql);

 private:
  explicit Connection(sqlite3* db) : db_(db) {}

  sqlite3* db_;
  std::map<const char*, sqlite3_stmt*> statements_;
};

// Resets the statement when the step it was used for is done, so its read lock goes away.
class StepGuard {
 public:
  explicit StepGuard(sqlite3_stmt* statement) : statement_(statement) {}
  ~StepGuard() { sqlite3_reset(statement_); }

 private:
  sqlite3_stmt* statement_;
};

// Steps `statement`, which gives one row or none: kDone once `read` has taken the row,
// kNotFound when there is none, kFailed (said on standard error as `what`) on an error.
StoreResult StepOne(Connection& connection, sqlite3_stmt* statement, const char* what,
                    const std::function<void(sqlite3_stmt*)>& read);

// A write transaction taken at once (BEGIN IMMEDIATE), rolled back unless committed.
class WriteTransaction {
 public:
  explicit WriteTransaction(Connection& connection)
      : connection_(connection), open_(connection.Execute("BEGIN IMMEDIATE")) {}
  ~WriteTransaction() {
    if (open_) connection_.Execute("ROLLBACK");
  }
  // False when BEGIN failed.
  bool open() const { return open_; }
  bool Commit() {
    open_ = !connection_.Execute("COMMIT");
    return !open_;
  }

 private:
  Connection& connection_;
  bool open_;
};

}  // namespace step_service::sqlite
