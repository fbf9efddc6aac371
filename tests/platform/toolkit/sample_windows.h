// Two small windows of the toolkit's tests, with every kind of control the toolkit builds and
// handlers of their own; nothing of the program's windows.
//
// FirstWindow, 300 x 200, its icon and caption "第一":
//   背景    picture box filling it, image surface.png; a press starts a drag (Drag)
//   标题    disabled label on 背景 at 10,5 (200 x 20): drawn as enabled, lets presses through
//   说明    enabled label on 背景 at 10,100 (100 x 20), text "说明"
//   输入    edit box on 背景 at 10,40 (150 x 24); TextChanged
//   密码    password box on 背景 at 170,40 (120 x 24), masked with '*'
//   按钮    push button on 背景 at 10,150 (80 x 30), text "按一下"; Clicked
//   最小化  picture button on 背景 at 250,5 (20 x 20); Minimise
//   关闭    picture button on 背景 at 275,5 (20 x 20), closes its window; Close
// SecondWindow, 200 x 100, caption "第二": 背景 as above (Drag), placed by its Created handler 5
// pixels right of FirstWindow when that is loaded (Placed).
#pragma once

#include <gtest/gtest.h>

#include "platform/toolkit/toolkit.h"

const WindowDescription& FirstWindow();
const WindowDescription& SecondWindow();

// Binds the handler names of both windows: Drag, Minimise and Close act on the event window,
// Placed places SecondWindow; TextChanged, Clicked and any other name are unbound until Bind.
void BindSampleHandlers();

// Binds `handler` under `name` (nullptr unbinds it) until the next BindSampleHandlers.
void Bind(const Text& name, Handler handler);

// A path of the tests' own images, as descriptions name them.
Text SampleImage(const char* file);

// Each test starts with FirstWindow loaded and settled and the sample handlers bound, and ends
// with no message watch and no window left.
class SampleWindowTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};
