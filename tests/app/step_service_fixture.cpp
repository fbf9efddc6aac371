#include "tests/app/step_service_fixture.h"

#include <cstdlib>

#include "submit/submit_testing.h"

#ifdef _WIN32

struct StepServiceForTests::Running {};

bool StepServiceForTests::Start(std::string* reason) {
  const char* port = std::getenv("STEP_SERVICE_TEST_PORT");
  const char* account = std::getenv("STEP_SERVICE_TEST_ACCOUNT");
  const char* password = std::getenv("STEP_SERVICE_TEST_PASSWORD");
  if (!port || !account || !password) {
    *reason = "no step service: tools/test_windows.sh starts one";
    return false;
  }
  account_ = account;
  password_ = password;
  // By address, as the build's default service is named (the service listens on 127.0.0.1
  // alone, and "localhost" may resolve to ::1 first).
  host_ = Text("127.0.0.1:") + port;
  Aim();
  return true;
}

bool StepServiceForTests::CanReadRecords() const { return false; }

std::string StepServiceForTests::Records(const Text&) const { return std::string(); }

#else

#include "tests/service/service_process.h"

struct StepServiceForTests::Running {
  service_test::TempDir folder;
  std::string database = folder.path() + "/steps.db";
  std::unique_ptr<service_test::RunningService> service;
};

bool StepServiceForTests::Start(std::string* reason) {
  account_ = "runner";
  password_ = "secret";
  running_ = std::make_shared<Running>();
  for (const Text& name : {account_, account_ + "-2", account_ + "-3"}) {
    if (service_test::RunStepService({"account", "add", name, "--db", running_->database},
                                     password_ + "\n")
            .exitCode != 0) {
      *reason = "step-service account add failed";
      return false;
    }
  }
  running_->service = std::make_unique<service_test::RunningService>(
      running_->database, std::vector<std::string>{}, LOCAL_TLS_DIR);
  host_ = "127.0.0.1:" + std::to_string(running_->service->port());
  Aim();
  return true;
}

bool StepServiceForTests::CanReadRecords() const { return true; }

std::string StepServiceForTests::Records(const Text& account) const {
  return service_test::RunStepService({"steps", account, "--db", running_->database}).out;
}

#endif

void StepServiceForTests::Aim() const { SetSubmitTestSettings({.host = host_}); }

void StepServiceForTests::Stop() {
  SetSubmitTestSettings({});
  running_.reset();
}
