#include "service/postgres_connection.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace step_service::postgres {
namespace {

// SQLSTATE classes that mean the server went away or is not taking work yet (restarting).
bool IsUnavailableState(const char* state) {
  return state && (std::strncmp(state, "08", 2) == 0 || std::strncmp(state, "57", 2) == 0);
}

}  // namespace

std::unique_ptr<Connection> Connection::Open(const std::string& uri) {
  // Defaults first: keywords after the URI would override what it says.
  const char* keywords[] = {"connect_timeout", "client_encoding", "application_name", "dbname",
                            nullptr};
  const char* values[] = {"5", "UTF8", "step-service", uri.c_str(), nullptr};
  PGconn* conn = PQconnectdbParams(keywords, values, 1);
  if (conn == nullptr || PQstatus(conn) != CONNECTION_OK) {
    std::fprintf(stderr, "store: cannot connect to PostgreSQL: %s",
                 conn ? PQerrorMessage(conn) : "out of memory\n");
    PQfinish(conn);
    return nullptr;
  }
  return std::unique_ptr<Connection>(new Connection(conn));
}

Connection::~Connection() { PQfinish(conn_); }

bool Connection::Execute(const char* sql) {
  const Result result(PQexec(conn_, sql));
  const ExecStatusType status = PQresultStatus(result.get());
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return true;
  std::fprintf(stderr, "store: %s", PQerrorMessage(conn_));
  return false;
}

Answer Connection::Run(const char* sql, std::initializer_list<Param> params) {
  const std::string name = "s" + std::to_string(reinterpret_cast<uintptr_t>(sql));
  if (!prepared_.contains(name)) {
    const Result prepared(PQprepare(conn_, name.c_str(), sql, 0, nullptr));
    if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) return Fault(prepared.get());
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
  Answer answer;
  answer.rows.reset(PQexecPrepared(conn_, name.c_str(), static_cast<int>(values.size()),
                                   values.data(), lengths.data(), formats.data(), 0));
  const ExecStatusType status = PQresultStatus(answer.rows.get());
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
    answer.status = StoreResult::kDone;
    return answer;
  }
  return Fault(answer.rows.get());
}

Answer Connection::Fault(const PGresult* result) {
  Answer answer;
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  answer.state = state ? state : "";
  const bool gone = PQstatus(conn_) == CONNECTION_BAD || IsUnavailableState(state);
  answer.status = gone ? StoreResult::kUnavailable : StoreResult::kFailed;
  // Constraint breaches are expected answers; their callers decide what they mean.
  if (answer.state.rfind("23", 0) != 0) {
    std::fprintf(stderr, "store: %s", PQerrorMessage(conn_));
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
