// The daily run as a Task Scheduler task of the current user: registered, read back, removed.
// Wine's Task Scheduler (8.0) registers the task but stores neither its trigger nor its action
// (its writer has stubs for both), so there the task reads back as incomplete; the table says so.
#include "platform/schedule/schedule.h"
#include "platform/schedule/schedule_testing.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

bool UnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

Text OwnProgram() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return path;
}

class DailyTask : public testing::Test {
 protected:
  void SetUp() override { SetScheduleTestSettings({.taskName = L"update-steps-daily-test"}); }
  void TearDown() override {
    RemoveDailyRun();
    SetScheduleTestSettings({});
  }
};

TEST_F(DailyTask, RegisteredReadBackAndRemoved) {
  DailyRun run;
  run.hour = 7;
  run.minute = 30;
  run.arguments = {"--submit", "--scheduled", "--range", "8000-12000", "--all"};
  SchedulerResult registered = RegisterDailyRun(run);
  ASSERT_TRUE(registered.done) << registered.note;
  EXPECT_NE(registered.note.find("\\update-steps-daily-test"), std::string::npos);

  Text note;
  std::optional<DailyRun> read = RegisteredDailyRun(&note);
  if (UnderWine()) {
    EXPECT_FALSE(read);
    EXPECT_NE(note.find("--unschedule"), std::string::npos) << note;
  } else {
    ASSERT_TRUE(read) << note;
    EXPECT_EQ(read->hour, 7);
    EXPECT_EQ(read->minute, 30);
    EXPECT_EQ(read->arguments, run.arguments);
    EXPECT_EQ(read->program, OwnProgram());
  }

  EXPECT_TRUE(RemoveDailyRun().done);
  EXPECT_FALSE(RegisteredDailyRun(&note));
  EXPECT_EQ(note, "");
  // Removing what is not there is no failure.
  EXPECT_TRUE(RemoveDailyRun().done);
}

}  // namespace
