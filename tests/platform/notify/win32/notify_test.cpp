// The balloon under Wine: where no notification area runs (no desktop, as in the tests), the call
// says so at once instead of hanging; where one runs it shows the balloon.
#include "platform/notify/notify.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

TEST(NotifyUser, ReportsWhetherTheNotificationAreaTookTheBalloon) {
  DWORD start = GetTickCount();
  bool shown = NotifyUser("步数已更新", "13800138000: 数据提交成功");
  DWORD passed = GetTickCount() - start;
  // With a tray the balloon stays up for its ten seconds; without one the answer is immediate.
  bool trayRuns = FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr;
  EXPECT_EQ(shown, trayRuns);
  EXPECT_LT(passed, shown ? 15'000u : 3'000u);
}

}  // namespace
