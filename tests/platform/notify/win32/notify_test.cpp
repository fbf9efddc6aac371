// The balloon under Wine: where no notification area runs the call says so instead of hanging;
// where one runs (Wine's desktop on the test display) it shows the balloon.
#include "platform/notify/notify.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

TEST(NotifyUser, ReportsWhetherTheNotificationAreaTookTheBalloon) {
  bool shown = NotifyUser("步数已更新", "13800138000: 数据提交成功");
  bool trayRuns = FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr;
  EXPECT_EQ(shown, trayRuns);
}

}  // namespace
