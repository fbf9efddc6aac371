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

// What one statement came to: kDone with its rows, or kUnavailable or kFailed with the SQLSTATE
// and the fault's kind.
struct Answer {
  StoreResult status = StoreResult::kFailed;
  Result rows;
  std::string state;
  StoreFault fault = StoreFault::kFailed;
};

// How long one statement may take, from sending it to its whole answer. Past it the connection
// is given up (the server may have vanished without a word) and the call is kUnavailable.
inline constexpr int kStatementDeadlineMs = 3000;

// One server connection and the names of the statements prepared on it.
class Connection {
 public:
  // Nothing (and a line on standard error) when no server in `uri` can be reached within the
  // connect deadline (2 s a host). The connection has TCP keepalives, so an idle one to a host
  // that vanished is noticed, and asks the server to notice a client that went away.
  static std::unique_ptr<Connection> Open(const std::string& uri);
  ~Connection();

  PGconn* conn() const { return conn_; }

  // Runs a script of plain statements (no parameters) and reports whether all of it went well.
  // Scripts (the schema) may take longer than a statement's deadline.
  bool Execute(const char* sql);

  // Runs `sql` (a string literal) as a statement prepared once on this connection, within the
  // statement deadline. A statement the server warned about (a commit whose wait for the
  // synchronous standby was cancelled: it may be on the primary alone) is kUnavailable, never
  // kDone.
  Answer Run(const char* sql, std::initializer_list<Param> params);

 private:
  explicit Connection(PGconn* conn);

  // Waits for the answer to what was sent last, until `deadlineMs` from now.
  Answer Await(int deadlineMs);
  Answer Fault(const PGresult* result);
  static void OnNotice(void* self, const PGresult* notice);

  PGconn* conn_;
  std::set<std::string> prepared_;
  bool warned_ = false;
};

// A column of a result row as text, or as the bytes of a BYTEA column.
std::string Text(const PGresult* rows, int row, int column);
std::string Bytes(const PGresult* rows, int row, int column);

}  // namespace step_service::postgres
