#include "service/sqlite_connection.h"

#include <cstdio>

namespace step_service::sqlite {

void Complain(sqlite3* db, const char* what) {
  std::fprintf(stderr, "store: %s: %s\n", what, db ? sqlite3_errmsg(db) : "out of memory");
  // Each complaint is also counted as a store fault.
  CountStoreFault(StoreFault::kFailed);
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  // The length is read after sqlite3_column_text, so it counts the bytes of the text form. A NULL
  // column gives an empty string, and copying by length keeps any zero bytes inside.
  return text ? std::string(text, sqlite3_column_bytes(statement, column)) : std::string();
}

std::string ColumnBlob(sqlite3_stmt* statement, int column) {
  const auto* blob = static_cast<const char*>(sqlite3_column_blob(statement, column));
  return blob ? std::string(blob, sqlite3_column_bytes(statement, column)) : std::string();
}

// An empty view may have no data at all, and a null pointer would bind NULL.
void BindText(sqlite3_stmt* statement, int index, std::string_view text) {
  // With SQLITE_STATIC SQLite keeps the pointer and makes no copy, so the bytes must stay valid
  // until the statement is reset or rebound.
  sqlite3_bind_text(statement, index, text.empty() ? "" : text.data(),
                    static_cast<int>(text.size()), SQLITE_STATIC);
}

void BindBlob(sqlite3_stmt* statement, int index, std::string_view bytes) {
  sqlite3_bind_blob(statement, index, bytes.empty() ? "" : bytes.data(),
                    static_cast<int>(bytes.size()), SQLITE_STATIC);
}

std::unique_ptr<Connection> Connection::Open(const std::string& path, const OpenOptions& options) {
  sqlite3* db = nullptr;
  // With NOMUTEX SQLite takes no lock of its own on this handle, so a connection must be used by
  // one thread at a time.
  const int flags =
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (options.create ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "store: cannot open %s: %s\n", path.c_str(),
                 db ? sqlite3_errmsg(db) : "out of memory");
    // sqlite3_open_v2 can hand back a handle even when it fails. Closing it frees the handle, and
    // closing a null handle does nothing.
    sqlite3_close(db);
    return nullptr;
  }
  auto connection = std::unique_ptr<Connection>(new Connection(db));
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // FULL: a success reply promises the count survives a power cut, not just a crash.
  if (!connection->Execute("PRAGMA foreign_keys=ON; PRAGMA synchronous=FULL;")) return nullptr;
  return connection;
}

Connection::~Connection() {
  // Cached statements are finalized first, because sqlite3_close will not close a handle while
  // statements are still open.
  for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
  sqlite3_close(db_);
}

bool Connection::Execute(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  std::fprintf(stderr, "store: %s\n", message ? message : sqlite3_errmsg(db_));
  sqlite3_free(message);
  return false;
}

sqlite3_stmt* Connection::Prepare(const char* sql) {
  // The cache is keyed by pointer, so the same text at another address is prepared again.
  // operator[] adds a null slot on first use.
  sqlite3_stmt*& statement = statements_[sql];
  if (statement == nullptr && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT,
                                                 &statement, nullptr) != SQLITE_OK) {
    Complain(db_, "prepare");
    // Removing the null slot lets a later call try to prepare the statement again.
    statements_.erase(sql);
    return nullptr;
  }
  sqlite3_reset(statement);
  // Resetting and unbinding stop a previous caller's parameters from carrying over.
  sqlite3_clear_bindings(statement);
  return statement;
}

StoreResult StepOne(Connection& connection, sqlite3_stmt* statement, const char* what,
                    const std::function<void(sqlite3_stmt*)>& read) {
  // A null statement means Prepare failed and has already complained.
  if (!statement) return StoreResult::kFailed;
  // The guard resets the statement after `read` has copied what it needs.
  StepGuard guard(statement);
  switch (sqlite3_step(statement)) {
    case SQLITE_ROW:
      read(statement);
      return StoreResult::kDone;
    case SQLITE_DONE:
      return StoreResult::kNotFound;
    default:
      Complain(connection.db(), what);
      return StoreResult::kFailed;
  }
}

}  // namespace step_service::sqlite
