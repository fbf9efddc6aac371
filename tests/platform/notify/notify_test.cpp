// Desktop notifications through the freedesktop service on a private session bus.
#include "platform/notify/notify.h"

#include "tests/support/notification_server.h"
#include "tests/support/private_session_bus.h"

#include <gtest/gtest.h>

#include <time.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// The u8 literal's bytes are reinterpreted as char, so they compare with the UTF-8 fields the
// server received. The test's other literals are GBK.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Milliseconds on a monotonic clock (<chrono> does not compile with the GBK execution charset).
long long NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Seconds are scaled to milliseconds and nanoseconds divided down. For example, 2 s and
  // 500,000,000 ns give 2500.
  return now.tv_sec * 1000LL + now.tv_nsec / 1'000'000;
}

// The session the test runs in: only the given bus address, no runtime folder to fall back to.
class Session : public testing::Test {
 protected:
  // Without XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS is the only way to find a bus. TearDown
  // unsets it so the next test starts with none.
  void SetUp() override { unsetenv("XDG_RUNTIME_DIR"); }
  void TearDown() override { unsetenv("DBUS_SESSION_BUS_ADDRESS"); }
  void UseBus(const std::string& address) {
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  }
};

TEST_F(Session, TitleAndMessageReachTheServiceInUtf8) {
  PrivateSessionBus bus;
  ASSERT_FALSE(bus.address().empty());
  // kAnswers makes the server reply to each notification, so NotifyUser can see it taken.
  NotificationServer server(bus.address(), NotificationServer::Behaviour::kAnswers);
  ASSERT_TRUE(server.ready());
  UseBus(bus.address());

  // The text goes in as GBK and must arrive as UTF-8, with '&' and '<' passed as they are, not
  // escaped.
  EXPECT_TRUE(NotifyUser("步数已更新", "13800138000: 数据提交成功 & <完成>"));
  auto received = server.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].appName, "update-steps");
  EXPECT_EQ(received[0].summary, Utf8(u8"步数已更新"));
  EXPECT_EQ(received[0].body, Utf8(u8"13800138000: 数据提交成功 & <完成>"));
}

TEST_F(Session, FalseAndQuickWhereNothingTakesIt) {
  PrivateSessionBus bus;
  ASSERT_FALSE(bus.address().empty());
  struct Case {
    const char* what;
    std::optional<std::string> address;
  };
  // Three ways for nobody to take the notification: no bus, a dead address, and a bus without the
  // service. Each must give false within 2 seconds.
  for (const Case& c : {Case{"no session bus at all", std::nullopt},
                        Case{"a bus address that leads nowhere", "unix:path=/nonexistent/bus"},
                        Case{"a bus without a notification service", bus.address()}}) {
    SCOPED_TRACE(c.what);
    if (c.address) {
      UseBus(*c.address);
    } else {
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    long long start = NowMs();
    EXPECT_FALSE(NotifyUser("标题", "正文"));
    EXPECT_LT(NowMs() - start, 2000);
  }
}

TEST_F(Session, AServiceThatNeverAnswersIsGivenUpOnWithinSeconds) {
  PrivateSessionBus bus;
  ASSERT_FALSE(bus.address().empty());
  NotificationServer hung(bus.address(), NotificationServer::Behaviour::kNeverAnswers);
  ASSERT_TRUE(hung.ready());
  UseBus(bus.address());
  long long start = NowMs();
  EXPECT_FALSE(NotifyUser("标题", "正文"));
  // The server never answers, so the call must time out and return false in under 8 seconds.
  EXPECT_LT(NowMs() - start, 8000);
}

}  // namespace
