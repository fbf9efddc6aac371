#pragma once

#include <libpq-fe.h>

#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "service/account_store.h"

namespace step_service::postgres {

struct ResultDeleter {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// One statement parameter: text, or raw bytes for a BYTEA column.
struct Param {
  std::string_view value;
  bool binary = false;
};

// What one statement came to: kDone with its rows, kUnavailable, or kFailed with the SQLSTATE.
struct Answer {
  StoreResult status = StoreResult::kFailed;
  Result rows;
  std::string state;
};

// One server connection and the names of the statements prepared on it.
class Connection {
 public:
  // Nothing (and a line on standard error) when the server cannot be reached.
  static std::unique_ptr<Connection> Open(const std::string& uri);
  ~Connection();

  PGconn* conn() const { return conn_; }

  // Runs a script of plain statements (no parameters) and reports whether all of it went well.
  bool Execute(const char* sql);

  // Runs `sql` (a string literal) as a statement prepared once on this connection.
  Answer Run(const char* sql, std::initializer_list<Param> params);

 private:
  explicit Connection(PGconn* conn) : conn_(conn) {}

  Answer Fault(const PGresult* result);

  PGconn* conn_;
  std::set<std::string> prepared_;
};

// A column of a result row as text, or as the bytes of a BYTEA column.
std::string Text(const PGresult* rows, int row, int column);
std::string Bytes(const PGresult* rows, int row, int column);

}  // namespace step_service::postgres
