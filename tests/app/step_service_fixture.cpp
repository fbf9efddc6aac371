/*
 * Finds or starts the step service for command-line tests: on Windows, Start and StartSecond read
 * ports, accounts and certificates from the environment, and the store cannot be reached;
 * elsewhere they start service processes on databases in temporary folders and reach their store
 * directly. Both builds share Aim and Stop, which point submission settings at host_ and reset
 * them. Start has to succeed before Aim, Records, RecordPastDay or StartSecond, which use what it
 * set.
 */
#include "tests/app/step_service_fixture.h"

#include <cstdlib>

#include "submit/submit_testing.h"

#ifdef _WIN32

// Never made on Windows; running_ and second_ stay empty.
struct StepServiceForTests::Running {};

bool StepServiceForTests::Start(std::string* reason) {
  const char* port = std::getenv("STEP_SERVICE_TEST_PORT");
  const char* account = std::getenv("STEP_SERVICE_TEST_ACCOUNT");
  const char* password = std::getenv("STEP_SERVICE_TEST_PASSWORD");
  // All three are needed; with any missing nothing is set and the reason names the script.
  if (!port || !account || !password) {
    *reason = "no step service: tools/test_windows.sh starts one";
    return false;
  }
  account_ = account;
  password_ = password;
  // By address, as the default build names its service: the address is matched against the
  // certificate's IP entries by the program itself, as Wine does not.
  host_ = Text("127.0.0.1:") + port;
  Aim();
  return true;
}

bool StepServiceForTests::CanReadRecords() const { return false; }

std::string StepServiceForTests::Records(const Text&) const { return std::string(); }

bool StepServiceForTests::RecordPastDay(const Text&, int, int) const { return false; }

// Reads the environment on every call; the second service's accounts are whatever the script
// added.
bool StepServiceForTests::StartSecond(Second* second, std::string* reason) {
  const char* port = std::getenv("STEP_SERVICE_FOREIGN_PORT");
  const char* authority = std::getenv("STEP_SERVICE_FOREIGN_CA");
  const char* other = std::getenv("STEP_SERVICE_WRONG_NAME_CA");
  if (!port || !authority || !other) {
    *reason = "no second step service: tools/test_windows.sh starts one";
    return false;
  }
  *second = {
      .host = Text("127.0.0.1:") + port, .authorityFile = authority, .otherAuthority = other};
  return true;
}

#else

#include <sqlite3.h>

#include <ctime>
#include <filesystem>

#include "tests/service/service_process.h"
#include "tests/support/test_authority.h"

// Members are built in declaration order, so database takes folder's path; they are destroyed in
// reverse, so the service stops before its folder goes.
struct StepServiceForTests::Running {
  service_test::TempDir folder;
  std::string database = folder.path() + "/steps.db";
  std::unique_ptr<service_test::RunningService> service;
};

namespace {

// A service with the three accounts, presenting the certificate of tlsDir; none when the
// accounts could not be added.
std::shared_ptr<StepServiceForTests::Running> StartService(const Text& account,
                                                           const Text& password,
                                                           const std::string& tlsDir) {
  // name, name-2 and name-3 get the same password on standard input; on the first failure null is
  // returned and the partly built folder is dropped with it.
  auto running = std::make_shared<StepServiceForTests::Running>();
  for (const Text& name : {account, account + "-2", account + "-3"}) {
    if (service_test::RunStepService({"account", "add", name, "--db", running->database},
                                     password + "\n")
            .exitCode != 0) {
      return nullptr;
    }
  }
  // The service is started only once all three accounts are in, with no extra arguments.
  running->service = std::make_unique<service_test::RunningService>(
      running->database, std::vector<std::string>{}, tlsDir);
  return running;
}

}  // namespace

bool StepServiceForTests::Start(std::string* reason) {
  account_ = "runner";
  password_ = "secret";
  // The build's local TLS folder supplies the certificate the first service presents.
  running_ = StartService(account_, password_, LOCAL_TLS_DIR);
  if (!running_) {
    *reason = "step-service account add failed";
    return false;
  }
  host_ = "127.0.0.1:" + std::to_string(running_->service->port());
  Aim();
  return true;
}

bool StepServiceForTests::RecordPastDay(const Text& account, int daysAgo, int steps) const {
  // daysAgo 2 gives a time 172800 seconds back; the day is taken in UTC and "%F" gives YYYY-MM-DD,
  // which fits the 16 bytes.
  const std::time_t then = std::time(nullptr) - static_cast<std::time_t>(daysAgo) * 86400;
  std::tm parts;
  gmtime_r(&then, &parts);
  char date[16];
  std::strftime(date, sizeof date, "%F", &parts);
  sqlite3* db = nullptr;
  // The busy timeout waits up to 5000 ms for the running service's lock; once a step fails,
  // recorded stays false and the later steps are skipped.
  bool recorded = sqlite3_open(running_->database.c_str(), &db) == SQLITE_OK &&
                  sqlite3_busy_timeout(db, 5000) == SQLITE_OK;
  const std::string insert = "INSERT INTO daily_steps VALUES('" + account + "', '" +
                             std::string(date) + "', " + std::to_string(steps) + ", '" +
                             std::string(date) + "T09:00:00+0800')";
  recorded = recorded && sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return recorded;
}

bool StepServiceForTests::StartSecond(Second* second, std::string* reason) {
  const test_support::TestAuthority& authority = test_support::TestAuthority::Shared();
  // Started once and kept, so later calls give the same host and accounts.
  if (!second_) {
    second_ = StartService(account_, password_,
                           std::filesystem::path(authority.caFile()).parent_path().string());
  }
  if (!second_) {
    *reason = "step-service account add failed";
    return false;
  }
  *second = {.host = "127.0.0.1:" + std::to_string(second_->service->port()),
             .authorityFile = authority.caFile(),
             .otherAuthority = LOCAL_TLS_DIR "/ca.pem"};
  return true;
}

bool StepServiceForTests::CanReadRecords() const { return true; }

std::string StepServiceForTests::Records(const Text& account) const {
  // The step service's steps command prints one line per recorded day.
  return service_test::RunStepService({"steps", account, "--db", running_->database}).out;
}

#endif

// Only the host is set; the other submission settings fall back to their defaults.
void StepServiceForTests::Aim() const { SetSubmitTestSettings({.host = host_}); }

void StepServiceForTests::Stop() {
  // Settings go first, then both services; each stops once its last shared owner lets go.
  SetSubmitTestSettings({});
  second_.reset();
  running_.reset();
}
