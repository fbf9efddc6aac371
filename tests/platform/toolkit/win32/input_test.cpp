// Mouse and keyboard on the Windows backend's windows, as the window system delivers them: Esc,
// the close button, presses on labels and the background, minimising. On the tests' own windows
// (sample_windows.h).
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/toolkit/win32/parts.h"
#include "tests/platform/toolkit/sample_windows.h"
#include "tests/support/toolkit_session.h"

namespace {

using ToolkitInput = SampleWindowTest;

HWND Handle(const WindowDescription& window, const char* control = "") {
  return HandleOf(window, G(control));
}

void Click(HWND target, int x, int y) {
  PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  PostMessageW(target, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

void PressKey(HWND target, WPARAM key) {
  PostMessageW(target, WM_KEYDOWN, key, 1);
  PostMessageW(target, WM_KEYUP, key, 0xC0000001);
}

TEST_F(ToolkitInput, EscClosesOnlyTheWindowItReachesAndTheLoopEndsWithTheLast) {
  ASSERT_TRUE(LoadWindow(SecondWindow()));
  bool firstOutlivedSecond = false;
  RunSoon([&] {
    PressKey(Handle(SecondWindow()), VK_ESCAPE);
    RunSoon([&] {
      RunSoon([&] {
        firstOutlivedSecond = IsWindowLoaded(FirstWindow()) && !IsWindowLoaded(SecondWindow());
        // From an edit box, which would otherwise keep the key for itself.
        PressKey(Handle(FirstWindow(), "输入"), VK_ESCAPE);
      });
    });
  });
  RunMessageLoop();
  EXPECT_TRUE(firstOutlivedSecond);
  EXPECT_FALSE(IsWindowLoaded(FirstWindow()));
}

TEST_F(ToolkitInput, CloseButtonUnloadsAfterItsClick) {
  HWND close = Handle(FirstWindow(), "关闭");
  ASSERT_NE(close, nullptr);
  Click(close, 10, 10);
  Settle();
  EXPECT_FALSE(IsWindowLoaded(FirstWindow()));
}

int presses = 0;

TEST_F(ToolkitInput, DisabledLabelLetsPressesThroughEnabledLabelsKeepThem) {
  Bind("Drag", [] { ++presses; });
  HWND box = Handle(FirstWindow(), "背景");
  ASSERT_NE(box, nullptr);
  const struct {
    const char* where;
    int x, y;  // in the picture box
    int presses;
  } cases[] = {
      {"bare background", 150, 80, 1},
      {"disabled label 标题", 100, 15, 1},
      {"enabled label 说明", 30, 110, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    presses = 0;
    Click(box, c.x, c.y);
    Settle();
    EXPECT_EQ(presses, c.presses);
  }
}

TEST_F(ToolkitInput, MinimiseOnlyAVisibleWindow) {
  WriteProperty(FirstWindow(), WindowState::minimised);
  Settle();
  EXPECT_TRUE(IsIconic(Handle(FirstWindow())));
  EXPECT_TRUE(IsWindowLoaded(FirstWindow()));
  WriteProperty(SecondWindow(), WindowState::minimised);  // not loaded: nothing happens
}

}  // namespace
