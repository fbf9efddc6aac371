// Mouse and keyboard on the Windows toolkit's windows, as the window system delivers them: Esc,
// the close button, presses on labels and the background, minimising.
#include <windows.h>

#include <gtest/gtest.h>

#include "forms/forms.h"
#include "platform/toolkit/win32/parts.h"
#include "tests/support/main_window_test.h"
#include "tests/support/toolkit_session.h"

namespace {

using Win32Input = MainWindowTest;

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

TEST_F(Win32Input, EscClosesOnlyTheWindowItReachesAndTheLoopEndsWithTheLast) {
  ASSERT_TRUE(LoadWindow(HelpWindow));
  bool mainOutlivedHelp = false;
  RunSoon([&] {
    PressKey(Handle(HelpWindow), VK_ESCAPE);
    RunSoon([&] {
      RunSoon([&] {
        mainOutlivedHelp = IsWindowLoaded(MainWindow) && !IsWindowLoaded(HelpWindow);
        // From an edit box, which would otherwise keep the key for itself.
        PressKey(Handle(MainWindow, "编辑框_帐号"), VK_ESCAPE);
      });
    });
  });
  RunMessageLoop();
  EXPECT_TRUE(mainOutlivedHelp);
  EXPECT_FALSE(IsWindowLoaded(MainWindow));
}

TEST_F(Win32Input, CloseButtonUnloadsAfterItsClick) {
  HWND close = Handle(MainWindow, "图形按钮_关闭");
  ASSERT_NE(close, nullptr);
  Click(close, 10, 25);
  Settle();
  EXPECT_FALSE(IsWindowLoaded(MainWindow));
}

int presses = 0;
Handler CountPresses(const Text& name) {
  if (name == "DragWindow") return [] { ++presses; };
  return WindowHandlers(name);
}

TEST_F(Win32Input, TitleLabelLetsPressesThroughOtherLabelsKeepThem) {
  SetHandlerResolver(CountPresses);
  HWND box = Handle(MainWindow, "图片框1");
  ASSERT_NE(box, nullptr);
  const struct {
    const char* where;
    int x, y;  // in the picture box, which sits at -60, 0
    int presses;
  } cases[] = {
      {"bare background", 80, 290, 1},
      {"disabled title label", 200, 24, 1},
      {"enabled label 透明标签6", 150, 80, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    presses = 0;
    Click(box, c.x, c.y);
    Settle();
    EXPECT_EQ(presses, c.presses);
  }
}

TEST_F(Win32Input, MinimiseOnlyAVisibleWindow) {
  WriteProperty(MainWindow, WindowState::minimised);
  Settle();
  EXPECT_TRUE(IsIconic(Handle(MainWindow)));
  EXPECT_TRUE(IsWindowLoaded(MainWindow));
  WriteProperty(HelpWindow, WindowState::minimised);  // not loaded: nothing happens
}

}  // namespace
