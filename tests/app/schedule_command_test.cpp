// --schedule, --schedule alone and --unschedule against systemd: the units written into a
// throw-away home, and a user manager of the test's own where one can run.
#include "app/schedule_command.h"

#include "tests/support/notification_server.h"
#include "tests/support/private_loopback.h"
#include "tests/support/service_on_port.h"
#include "tests/support/temp_root.h"
#include "tests/support/user_service_manager.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The command's standard output (and its standard error after it).
std::string Output(const std::string& command) {
  // Runs the command through the shell with standard error merged into the pipe and reads it in
  // 4096-byte chunks until fread returns 0; if popen fails the result is empty.
  std::string output;
  if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      output.append(buffer, got);
    // pclose waits for the child, and its exit status is dropped: callers use the text only,
    // mostly for failure messages.
    pclose(pipe);
  }
  return output;
}

// Plain substring test; an empty part always matches.
bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Each test works in a throw-away root whose home is home/u; TearDown unschedules, so units or a
// started timer left by a failed test do not reach the next one.
class DailySchedules : public TempRoot {
 protected:
  void SetUp() override {
    TempRoot::SetUp();
    // No user manager unless a test starts its own.
    SaveEnv("XDG_RUNTIME_DIR", std::nullopt);
    SaveEnv("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    // The folder ScheduleDailyRun is expected to write both unit files into, under the throw-away
    // home.
    units = root / "home/u/.config/systemd/user";
  }
  void TearDown() override {
    UnscheduleDailyRun();
    TempRoot::TearDown();
  }
  std::string Timer() const {
    // Paths are relative to the root; Timer and Service read the files as they are on disk at the
    // time of the call.
    return FileBytes("home/u/.config/systemd/user/update-steps-daily.timer");
  }
  std::string Service() const {
    return FileBytes("home/u/.config/systemd/user/update-steps-daily.service");
  }
  std::filesystem::path units;
};

TEST_F(DailySchedules, WithoutAUserManagerTheUnitsAreWrittenAndTheUserToldWhatToRun) {
  // Hour 7, minute 30, range 8000 to 12000, all set. With no user manager to reach, status is 1
  // and the errors carry the systemctl line the user has to run.
  CommandResult scheduled = ScheduleDailyRun({7, 30, std::make_pair(8000LL, 12000LL), true});
  EXPECT_EQ(scheduled.status, 1);
  EXPECT_TRUE(Has(scheduled.errors,
                  "systemctl --user daemon-reload && systemctl --user enable "
                  "--now update-steps-daily.timer"))
      << scheduled.errors;
  // 7 and 30 come out zero-padded as 07:30:00 in a calendar expression for every day.
  EXPECT_TRUE(Has(Timer(), "OnCalendar=*-*-* 07:30:00\n")) << Timer();
  // ExecStart is expected to name this very executable, with each argument in its own double
  // quotes.
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  EXPECT_TRUE(Has(Service(), "ExecStart=\"" + self +
                                 "\" \"--submit\" \"--scheduled\" \"--range\" \"8000-12000\" "
                                 "\"--all\"\n"))
      << Service();
  // verify --user wants a runtime folder, not a running manager.
  std::filesystem::create_directory(root / "runtime");
  // Paths go in single quotes; verify runs against a bare runtime folder made just above.
  std::string verify = "XDG_RUNTIME_DIR='" + (root / "runtime").string() +
                       "' systemd-analyze verify --user '" +
                       (units / "update-steps-daily.timer").string() + "' '" +
                       (units / "update-steps-daily.service").string() + "'";
  // Run quietly first; Output re-runs it only to show its messages when the exit status is not 0.
  EXPECT_EQ(std::system((verify + " >/dev/null 2>&1").c_str()), 0) << Output(verify);

  // Show reads the units back: the time, and the command line without the quotes ExecStart uses.
  CommandResult shown = ShowDailySchedule();
  EXPECT_EQ(shown.status, 0);
  EXPECT_TRUE(Has(shown.output, "07:30")) << shown.output;
  EXPECT_TRUE(Has(shown.output, self + " --submit --scheduled --range 8000-12000 --all\n"))
      << shown.output;

  CommandResult removed = UnscheduleDailyRun();
  EXPECT_EQ(removed.status, 0);
  EXPECT_EQ(removed.output, "已取消每日运行。\n");
  EXPECT_FALSE(std::filesystem::exists(units / "update-steps-daily.timer"));
  EXPECT_FALSE(std::filesystem::exists(units / "update-steps-daily.service"));
  // Once the units are gone, both Show and a second Unschedule report that nothing is registered,
  // each with its own text.
  EXPECT_EQ(ShowDailySchedule().output, "尚未登记每日运行。\n");
  EXPECT_EQ(UnscheduleDailyRun().output, "尚未登记每日运行，无需取消。\n");
}

TEST_F(DailySchedules, ALaterScheduleReplacesTheEarlierOne) {
  ScheduleDailyRun({7, 30, std::make_pair(8000LL, 12000LL), true});
  // The second call overwrites both files: with no range and all unset, neither flag is left in
  // the service.
  ScheduleDailyRun({21, 5, std::nullopt, false});
  EXPECT_TRUE(Has(Timer(), "OnCalendar=*-*-* 21:05:00\n")) << Timer();
  EXPECT_FALSE(Has(Service(), "--range")) << Service();
  EXPECT_FALSE(Has(Service(), "--all")) << Service();
  EXPECT_TRUE(Has(ShowDailySchedule().output, "21:05"));
}

TEST_F(DailySchedules, UnitsChangedByHandAreReportedNotMisread) {
  ScheduleDailyRun({7, 30, std::nullopt, false});
  // A timer whose OnCalendar is no fixed daily time is reported as not registered, with a hint
  // naming --unschedule on standard error, yet Unschedule still removes it.
  PutFile("home/u/.config/systemd/user/update-steps-daily.timer", "[Timer]\nOnCalendar=daily\n");
  CommandResult shown = ShowDailySchedule();
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.output, "尚未登记每日运行。\n");
  EXPECT_TRUE(Has(shown.errors, "--unschedule")) << shown.errors;
  CommandResult removed = UnscheduleDailyRun();
  EXPECT_EQ(removed.status, 0);
  EXPECT_EQ(removed.output, "已取消每日运行。\n");
  EXPECT_FALSE(std::filesystem::exists(units / "update-steps-daily.timer"));
}

TEST_F(DailySchedules, WithAUserManagerTheTimerIsActiveAndListedUntilRemoved) {
  UserServiceManager manager;
  // why() is empty only when the test's own user manager could be started.
  if (!manager.why().empty()) GTEST_SKIP() << "no user manager: " << manager.why();

  // With a manager reachable, status is 0 and the timer is both listed and active straight away.
  CommandResult scheduled = ScheduleDailyRun({7, 30, std::nullopt, true});
  EXPECT_EQ(scheduled.status, 0) << scheduled.errors;
  EXPECT_TRUE(Has(Output("systemctl --user list-timers --all"), "update-steps-daily.timer"));
  EXPECT_EQ(std::system("systemctl --user is-active --quiet update-steps-daily.timer"), 0);
  EXPECT_TRUE(Has(ShowDailySchedule().output, "已启用")) << ShowDailySchedule().output;

  EXPECT_EQ(UnscheduleDailyRun().status, 0);
  // Removal also takes the timer out of the manager, not just off the disk.
  EXPECT_FALSE(Has(Output("systemctl --user list-timers --all"), "update-steps-daily.timer"));
  EXPECT_FALSE(std::filesystem::exists(units / "update-steps-daily.timer"));
}

TEST_F(DailySchedules, WithAUserManagerARunOfTheRegisteredServiceRecordsACount) {
  // The program calls the host it was built for: the test's service takes that port on a loopback
  // of the test's own, which the user manager and the runs it starts share.
  const std::string host = STEP_SERVICE_HOST;
  if (std::string(LOCAL_TLS_DIR).empty() || host.rfind("127.0.0.1:", 0) != 0) {
    GTEST_SKIP() << "the program is built for " << host
                 << " and a certificate authority of its own";
  }
  PrivateLoopback loopback;
  if (!loopback.why().empty()) GTEST_SKIP() << loopback.why();
  UserServiceManager manager;
  if (!manager.why().empty()) GTEST_SKIP() << "no user manager: " << manager.why();
  const std::string database = (root / "steps.db").string();
  // account add reads the password from standard input, one line ending in a newline.
  ASSERT_EQ(std::system(("printf 'secret\\n' | " STEP_SERVICE_PROGRAM " account add runner --db " +
                         database + " >/dev/null 2>&1")
                            .c_str()),
            0);
  StepServiceOnPort service(STEP_SERVICE_PROGRAM, std::stoi(host.substr(host.find(':') + 1)),
                            database, LOCAL_TLS_DIR);
  ASSERT_TRUE(service.ready());

  // The program's own account store gets the same account and password as the service.
  ASSERT_EQ(std::system("printf 'secret\\n' | " UPDATE_STEPS_PROGRAM
                        " --accounts add runner >/dev/null 2>&1"),
            0);
  // Goes through the real command line; the quoted arguments must then appear in the service unit.
  std::string scheduled = Output(UPDATE_STEPS_PROGRAM " --schedule 07:30 --range 8000-12000 --all");
  EXPECT_TRUE(Has(Service(), "\"--submit\" \"--scheduled\" \"--range\" \"8000-12000\" \"--all\""))
      << scheduled;
  EXPECT_TRUE(Has(Output("systemctl --user list-timers --all"), "update-steps-daily.timer"));

  // The user bus the manager runs (dbus-user-session), with a notification service on it.
  NotificationServer notifications("unix:path=" + manager.runtime() + "/bus",
                                   NotificationServer::Behaviour::kAnswers);
  // The server must be listening before the run so the one notification is caught.
  ASSERT_TRUE(notifications.ready());

  // What the timer starts at its time (Type=oneshot: systemctl waits for the run to end).
  EXPECT_EQ(std::system("systemctl --user start update-steps-daily.service"), 0)
      << Output("journalctl --user -u update-steps-daily.service --no-pager");
  std::string records = Output(STEP_SERVICE_PROGRAM " steps runner --db " + database);
  int steps = -1;
  std::size_t tab = records.find('\t');
  // Records lines are DAY, tab, STEPS, tab...: "DAY\t9500\t..." gives 9500; without a tab steps
  // stays -1 and fails both bounds below.
  if (tab != std::string::npos) steps = std::atoi(records.c_str() + tab + 1);
  EXPECT_GE(steps, 8000) << records;
  EXPECT_LE(steps, 12000) << records;
  // The run log lives under the throw-away home; it must hold the success line and no note that
  // the notification failed.
  std::string log = FileBytes("home/u/Documents/Vormeth/run.log");
  EXPECT_TRUE(Has(log, reinterpret_cast<const char*>(u8"步数已更新: runner: 数据提交成功"))) << log;
  EXPECT_FALSE(Has(log, "未能显示通知")) << log;
  auto received = notifications.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].summary, reinterpret_cast<const char*>(u8"步数已更新"));
}

}  // namespace
