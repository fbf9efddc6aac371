#include "service/postgres_connection.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace step_service::postgres {
namespace {

using std::chrono::steady_clock;

// A script may run much longer than a statement; it still must not wait for ever.
constexpr int kScriptDeadlineMs = 60000;

// What a failed statement's SQLSTATE says about the server.
StoreFault FaultOf(const char* state, bool connectionBad) {
  if (connectionBad) return StoreFault::kLost;
  if (!state) return StoreFault::kFailed;
  if (std::strcmp(state, "25006") == 0) return StoreFault::kReadOnly;  // a standby's answer
  if (std::strcmp(state, "57014") == 0) return StoreFault::kTimedOut;  // cancelled
  // The connection went away, or the server is shutting down or not taking work yet.
  if (std::strncmp(state, "08", 2) == 0 || std::strncmp(state, "57", 2) == 0) {
    return StoreFault::kLost;
  }
  return StoreFault::kFailed;
}

Answer Unavailable(StoreFault fault) {
  CountStoreFault(fault);
  return Answer{StoreResult::kUnavailable, nullptr, {}, fault};
}

}  // namespace

std::unique_ptr<Connection> Connection::Open(const std::string& uri) {
  // Defaults first: keywords after the URI would override what it says. The server looks every
  // second whether the client is still there, so a query given up here does not run on.
  const std::pair<const char*, const char*> settings[] = {
      {"connect_timeout", "2"},  // seconds, each host
      {"keepalives", "1"},
      {"keepalives_idle", "5"},
      {"keepalives_interval", "2"},
      {"keepalives_count", "3"},
      {"options", "-c client_connection_check_interval=1000"},
      {"client_encoding", "UTF8"},
      {"application_name", "step-service"},
      {"dbname", uri.c_str()},
  };
  std::vector<const char*> keywords;
  std::vector<const char*> values;
  for (const auto& [keyword, value] : settings) {
    keywords.push_back(keyword);
    values.push_back(value);
  }
  keywords.push_back(nullptr);
  values.push_back(nullptr);
  PGconn* conn = PQconnectdbParams(keywords.data(), values.data(), 1);
  if (conn == nullptr || PQstatus(conn) != CONNECTION_OK) {
    std::fprintf(stderr, "store: cannot connect to PostgreSQL: %s",
                 conn ? PQerrorMessage(conn) : "out of memory\n");
    PQfinish(conn);
    CountStoreFault(StoreFault::kLost);
    return nullptr;
  }
  return std::unique_ptr<Connection>(new Connection(conn));
}

Connection::Connection(PGconn* conn) : conn_(conn) {
  // Sending never blocks, so a server that stopped reading cannot hold a thread past the
  // deadline.
  PQsetnonblocking(conn_, 1);
  PQsetNoticeReceiver(conn_, &Connection::OnNotice, this);
}

Connection::~Connection() { PQfinish(conn_); }

void Connection::OnNotice(void* self, const PGresult* notice) {
  const char* severity = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
  if (severity && std::strcmp(severity, "WARNING") == 0)
    static_cast<Connection*>(self)->warned_ = true;
  std::fprintf(stderr, "store: %s", PQresultErrorMessage(notice));
}

bool Connection::Execute(const char* sql) {
  if (!PQsendQuery(conn_, sql)) {
    Fault(nullptr);
    return false;
  }
  return Await(kScriptDeadlineMs).status == StoreResult::kDone;
}

Answer Connection::Run(const char* sql, std::initializer_list<Param> params) {
  const std::string name = "s" + std::to_string(reinterpret_cast<uintptr_t>(sql));
  if (!prepared_.contains(name)) {
    if (!PQsendPrepare(conn_, name.c_str(), sql, 0, nullptr)) return Fault(nullptr);
    const Answer prepared = Await(kStatementDeadlineMs);
    if (prepared.status != StoreResult::kDone)
      return Answer{prepared.status, nullptr, prepared.state, prepared.fault};
    prepared_.insert(name);
  }
  std::vector<const char*> values;
  std::vector<int> lengths;
  std::vector<int> formats;
  // Text parameters must end in a NUL; the reserve keeps their copies where they are.
  std::vector<std::string> texts;
  texts.reserve(params.size());
  for (const Param& param : params) {
    values.push_back(param.binary ? param.value.data() : texts.emplace_back(param.value).c_str());
    lengths.push_back(static_cast<int>(param.value.size()));
    formats.push_back(param.binary ? 1 : 0);
  }
  if (!PQsendQueryPrepared(conn_, name.c_str(), static_cast<int>(values.size()), values.data(),
                           lengths.data(), formats.data(), 0)) {
    return Fault(nullptr);
  }
  return Await(kStatementDeadlineMs);
}

Answer Connection::Await(int deadlineMs) {
  warned_ = false;
  const auto deadline = steady_clock::now() + std::chrono::milliseconds(deadlineMs);
  for (;;) {
    const int flushed = PQflush(conn_);  // 0: all sent, 1: more to send, -1: failed
    if (flushed < 0 || (flushed == 0 && !PQisBusy(conn_))) break;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_clock::now());
    pollfd socket{PQsocket(conn_), static_cast<short>(POLLIN | (flushed ? POLLOUT : 0)), 0};
    const int ready = left.count() > 0 ? poll(&socket, 1, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      // No answer in time: the connection is mid-statement and cannot be used again.
      std::fprintf(stderr, "store: no answer from PostgreSQL within %d ms\n", deadlineMs);
      return Unavailable(StoreFault::kTimedOut);
    }
    if (ready < 0 || ((socket.revents & ~POLLOUT) != 0 && !PQconsumeInput(conn_))) break;
  }
  // One result a statement; a script's first failure ends it and is the one kept.
  Result last;
  bool failed = false;
  while (PGresult* result = PQgetResult(conn_)) {
    if (failed) {
      PQclear(result);
      continue;
    }
    last.reset(result);
    const ExecStatusType status = PQresultStatus(result);
    failed = status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
  }
  const ExecStatusType status = PQresultStatus(last.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) return Fault(last.get());
  if (warned_) {
    std::fprintf(stderr, "store: the statement was not confirmed; reported as not done\n");
    return Unavailable(StoreFault::kUnconfirmed);
  }
  Answer answer;
  answer.status = StoreResult::kDone;
  answer.rows = std::move(last);
  return answer;
}

Answer Connection::Fault(const PGresult* result) {
  Answer answer;
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  answer.state = state ? state : "";
  answer.fault = FaultOf(state, result == nullptr || PQstatus(conn_) == CONNECTION_BAD);
  answer.status =
      answer.fault == StoreFault::kFailed ? StoreResult::kFailed : StoreResult::kUnavailable;
  // Constraint breaches are expected answers; their callers decide what they mean.
  if (answer.state.rfind("23", 0) != 0) {
    std::fprintf(stderr, "store: %s", PQerrorMessage(conn_));
    CountStoreFault(answer.fault);
  }
  return answer;
}

std::string Text(const PGresult* rows, int row, int column) {
  return std::string(PQgetvalue(rows, row, column), PQgetlength(rows, row, column));
}

std::string Bytes(const PGresult* rows, int row, int column) {
  size_t length = 0;
  unsigned char* bytes = PQunescapeBytea(
      reinterpret_cast<const unsigned char*>(PQgetvalue(rows, row, column)), &length);
  std::string value = bytes ? std::string(reinterpret_cast<char*>(bytes), length) : std::string();
  PQfreemem(bytes);
  return value;
}

}  // namespace step_service::postgres
