#include "tests/service/postgres_server.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/service/service_process.h"

namespace service_test {
namespace {

// The bootstrap superuser of the test cluster; every test connects as it.
constexpr const char* kRole = "steps";

}  // namespace

PostgresServer::PostgresServer(const PostgresOptions& options) : tcp_(options.tcp) {
  std::string pattern = "/tmp/pg-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so pattern then holds the created folder's name.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a folder for PostgreSQL";
    return;
  }
  dir_ = pattern;
  // The server will not run as root, so as root the folder is handed to nobody and every command
  // is run with its ids.
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr || chown(dir_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
      ADD_FAILURE() << "cannot hand " << dir_ << " to the user nobody";
      return;
    }
    userPrefix_ = "setpriv --reuid=" + std::to_string(nobody->pw_uid) +
                  " --regid=" + std::to_string(nobody->pw_gid) + " --clear-groups ";
  }
  // Without tcp the port stays 5432 and only names the socket file inside dir_, so servers in
  // different folders never clash.
  if (tcp_) port_ = FreePort();
  // On failure the constructor returns early with running_ false, and no watcher is started.
  if (!(options.standbyOf ? CopyFrom(*options.standbyOf) : MakeData())) return;
  if (!options.settingsFile.empty()) {
    // Appended last, so the file's settings override earlier lines in postgresql.conf. The -c
    // options given in Start still take precedence over both.
    std::ofstream(dir_ + "/data/postgresql.conf", std::ios::app)
        << "include '" << options.settingsFile << "'\n";
  }
  if (Start()) WatchTheTestProgram();
}

// A standby: the primary's files as pg_basebackup copies them, with what it needs to follow
// the primary (-R: standby.signal and primary_conninfo).
bool PostgresServer::CopyFrom(const PostgresServer& primary) {
  // The primary is reached through its socket folder, used as the host, with its port naming the
  // socket. -X stream copies the WAL during the backup, and -c fast asks for an immediate
  // checkpoint.
  if (Run("pg_basebackup -D " + dir_ + "/data -h " + primary.dir_ + " -p " +
          std::to_string(primary.port_) + " -U " + kRole + " -R -X stream -c fast > " + dir_ +
          "/basebackup.log 2>&1")) {
    return true;
  }
  ADD_FAILURE() << "pg_basebackup failed:\n" << FileText(dir_ + "/basebackup.log");
  return false;
}

// A test program killed on its time-out runs no destructors; a watcher stops the server and
// removes its folder once the program is gone.
void PostgresServer::WatchTheTestProgram() {
  const std::string stop = userPrefix_ + POSTGRES_BIN_DIR "/pg_ctl stop -D " + dir_ +
                           "/data -m immediate; rm -rf " + dir_;
  // kill -0 only tests whether the pid exists. The loop polls once a second and runs stop once the
  // test program is gone. The trailing & and the redirections let std::system return at once.
  const std::string watcher = "(while kill -0 " + std::to_string(getpid()) +
                              " 2>/dev/null; do sleep 1; done; " + stop +
                              ") < /dev/null > /dev/null 2>&1 &";
  if (std::system(watcher.c_str()) != 0) ADD_FAILURE() << "cannot start the PostgreSQL watcher";
}

// initdb takes seconds; a cluster made once is kept in the build tree as a template and copied
// for each server after that. Two test programs making it at once: the first rename wins.
bool PostgresServer::MakeData() {
  // One template per owner, the euid or nobody, because the copied files must belong to the user
  // the server runs as.
  const std::string tag = userPrefix_.empty() ? std::to_string(geteuid()) : "nobody";
  const std::string templateDir = std::string(POSTGRES_TEMPLATE_DIR) + "-" + tag;
  const std::string data = dir_ + "/data";
  // The template only ever appears by rename, so a folder that holds PG_VERSION is complete.
  if (std::filesystem::exists(templateDir + "/PG_VERSION")) {
    if (std::system(("cp -a " + templateDir + " " + data).c_str()) == 0) return true;
    ADD_FAILURE() << "cannot copy the PostgreSQL template " << templateDir;
    return false;
  }
  // No fsync: the tests never crash this server, and it keeps them quick.
  if (!Run("initdb -D " + data + " -U " + kRole + " --auth=trust -E UTF8 --locale=C -N > " + dir_ +
           "/initdb.log 2>&1")) {
    ADD_FAILURE() << "initdb failed:\n" << FileText(dir_ + "/initdb.log");
    return false;
  }
  // The copy goes to a per-pid temporary name and is then renamed into place, so no other program
  // sees a half-copied template. If another program's rename got there first, this one fails and
  // the copy is removed below.
  const std::string copy = templateDir + ".tmp" + std::to_string(getpid());
  std::error_code ignored;
  if (std::system(("cp -a " + data + " " + copy).c_str()) == 0) {
    std::filesystem::rename(copy, templateDir, ignored);
  }
  std::filesystem::remove_all(copy, ignored);
  // True even when caching the template failed, since this server's own data directory is ready.
  return true;
}

PostgresServer::~PostgresServer() {
  // Immediate mode skips the shutdown checkpoint; the folder is deleted right after anyway.
  if (running_) Run("pg_ctl stop -D " + dir_ + "/data -m immediate -w > /dev/null 2>&1");
  std::error_code ignored;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

bool PostgresServer::Run(const std::string& commandLine) {
  return std::system((userPrefix_ + POSTGRES_BIN_DIR "/" + commandLine).c_str()) == 0;
}

bool PostgresServer::Start() {
  // An empty listen_addresses turns TCP off, leaving only the Unix socket in dir_, given by -k.
  const std::string listen = tcp_ ? "127.0.0.1" : "";
  // -w -t 30 waits up to 30 s for the server to accept connections, so running_ becomes true only
  // once it does.
  running_ = Run("pg_ctl start -D " + dir_ + "/data -w -t 30 -l " + dir_ + "/server.log -o \"-k " +
                 dir_ + " -p " + std::to_string(port_) + " -c listen_addresses='" + listen +
                 "' -c fsync=off\"" + " > /dev/null 2>&1");
  if (!running_) ADD_FAILURE() << "PostgreSQL did not start:\n" << FileText(dir_ + "/server.log");
  return running_;
}

bool PostgresServer::Stop() {
  // running_ is cleared before stopping, whether or not pg_ctl succeeds.
  running_ = false;
  return Run("pg_ctl stop -D " + dir_ + "/data -m fast -w > /dev/null 2>&1");
}

void PostgresServer::Signal(int signal) {
  std::ifstream pidFile(dir_ + "/data/postmaster.pid");
  pid_t postmaster = 0;
  if (!(pidFile >> postmaster) || postmaster <= 0) {
    ADD_FAILURE() << "no postmaster.pid in " << dir_;
    return;
  }
  // The postmaster's children: every process whose parent it is.
  std::vector<pid_t> processes = {postmaster};
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    // Only entries whose names are all digits are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = FileText(entry.path().string() + "/stat");
    // The command name in /proc/PID/stat sits in parentheses and may contain spaces, so parsing
    // starts after the last ')' and skips the state letter. For example, "123 (postgres:
    // walwriter) S 100 ..." gives parent 100.
    const size_t close = stat.rfind(')');
    int parent = 0;
    if (close == std::string::npos ||
        std::sscanf(stat.c_str() + close + 1, " %*c %d", &parent) != 1) {
      continue;
    }
    if (parent == postmaster) processes.push_back(std::stoi(name));
  }
  // Only the postmaster and its direct children are signalled.
  for (const pid_t process : processes) kill(process, signal);
  // SIGSTOP and SIGCONT leave running_ as it is; only SIGKILL counts the server as gone.
  if (signal == SIGKILL) running_ = false;
}

std::string PostgresServer::Query(const std::string& sql, const std::string& database) {
  // Connects through the socket folder, so the query works with or without tcp.
  const std::string uri = std::string("postgresql://") + kRole + "@/" + database + "?host=" + dir_ +
                          "&port=" + std::to_string(port_);
  PGconn* conn = PQconnectdb(uri.c_str());
  PGresult* result = PQexec(conn, sql.c_str());
  const ExecStatusType status = PQresultStatus(result);
  std::string value;
  // A statement without rows, such as CREATE, yields COMMAND_OK and an empty result without a
  // failure, and so does a query that returns no rows.
  if (status == PGRES_TUPLES_OK && PQntuples(result) > 0) {
    value = PQgetvalue(result, 0, 0);
  } else if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
    ADD_FAILURE() << sql << ": " << PQerrorMessage(conn);
  }
  PQclear(result);
  PQfinish(conn);
  return value;
}

bool PostgresServer::Promote(const std::string& script) {
  // The script runs as the server's user. It gets PG_BIN in its environment and the data folder
  // and connection options as arguments, and its output goes to promote.log.
  const std::string command = userPrefix_ + "env PG_BIN=" POSTGRES_BIN_DIR " " + script + " " +
                              dir_ + "/data -h " + dir_ + " -p " + std::to_string(port_) + " -U " +
                              kRole + " > " + dir_ + "/promote.log 2>&1";
  if (std::system(command.c_str()) == 0) return true;
  ADD_FAILURE() << "promotion failed:\n" << FileText(dir_ + "/promote.log");
  return false;
}

std::string PostgresServer::CreateDatabase() {
  // Successive calls give steps1, steps2 and so on, so databases on one server never collide.
  const std::string name = "steps" + std::to_string(++databases_);
  const std::string admin = std::string("postgresql://") + kRole + "@/postgres?host=" + dir_ +
                            "&port=" + std::to_string(port_);
  PGconn* conn = PQconnectdb(admin.c_str());
  PGresult* result = PQexec(conn, ("CREATE DATABASE " + name).c_str());
  if (PQresultStatus(result) != PGRES_COMMAND_OK) {
    ADD_FAILURE() << "cannot create a database: " << PQerrorMessage(conn);
  }
  PQclear(result);
  PQfinish(conn);
  if (tcp_) return std::string("postgresql://") + kRole + "@" + HostPort() + "/" + name;
  return std::string("postgresql://") + kRole + "@/" + name + "?host=" + dir_ +
         "&port=" + std::to_string(port_);
}

PostgresServer& SharedPostgres() {
  // A function-local static: built on the first call and destroyed at program exit.
  static PostgresServer server;
  return server;
}

}  // namespace service_test
