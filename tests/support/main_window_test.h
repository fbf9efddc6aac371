// The fixture of the window tests on either platform: each test starts with MainWindow loaded and
// settled, and ends with the program's handlers bound again, no message watch and no window left.
#pragma once

#include <gtest/gtest.h>

#include "forms/forms.h"
#include "platform/toolkit/message_watch.h"
#include "tests/support/toolkit_session.h"

class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    StartGui();
    ASSERT_TRUE(LoadWindow(MainWindow));
    Settle();
  }
  void TearDown() override {
    SetHandlerResolver(WindowHandlers);
    WatchMessages(nullptr);
    UnloadAll();
  }
};
