#pragma once

#include <string>

namespace service_test {

// How a test server is made beyond the default (a Unix socket only, made by initdb).
struct PostgresOptions {
  bool tcp = false;                                 // also listens on 127.0.0.1, on a free port
  std::string settingsFile;                         // included from postgresql.conf
  const class PostgresServer* standbyOf = nullptr;  // a streaming standby of this server,
                                                    // copied from it with pg_basebackup
};

// A throw-away PostgreSQL server for tests: `initdb` into a temporary folder, listening only on
// a Unix socket in that folder, run as `nobody` when the tests run as root (the server refuses
// root). Stopped and removed with the object. Failures are reported as test failures.
class PostgresServer {
 public:
  PostgresServer() : PostgresServer(PostgresOptions{}) {}
  explicit PostgresServer(const PostgresOptions& options);
  ~PostgresServer();

  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  // True once the server accepts connections.
  bool running() const { return running_; }

  // A new empty database, as a URI the service takes for --db.
  std::string CreateDatabase();

  // Stops the server (fast shutdown: connections are cut) and starts it again on the same files.
  bool Stop();
  bool Start();

  // Sends `signal` to the server and every process of it: SIGKILL (a crash: the server is gone
  // until Start), SIGSTOP (a host that stops answering without a word) or SIGCONT.
  void Signal(int signal);

  // The TCP port (with options.tcp), and "127.0.0.1:PORT" for a multi-host URI.
  int port() const { return port_; }
  std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }
  // Runs `sql` in database `database` as the superuser; the first column of the first row.
  std::string Query(const std::string& sql, const std::string& database = "postgres");
  // Runs deploy/'s promotion script on this standby.
  bool Promote(const std::string& script);

 private:
  bool MakeData();
  bool CopyFrom(const PostgresServer& primary);
  void WatchTheTestProgram();
  // Runs a PostgreSQL program from the server's bin folder as the server's user.
  bool Run(const std::string& commandLine);

  std::string dir_;
  std::string userPrefix_;
  int port_ = 5432;
  bool tcp_ = false;
  bool running_ = false;
  int databases_ = 0;
};

// The one server a test program shares, started on first use and stopped at exit.
PostgresServer& SharedPostgres();

}  // namespace service_test
