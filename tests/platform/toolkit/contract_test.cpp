// The toolkit's contract as handlers see it, on whichever backend the build has: where windows
// open, what properties read back, when windows go, message boxes, the end of the loop and the
// busy wait. On the tests' own windows (sample_windows.h).
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/blocking/blocking.h"
#include "platform/toolkit/message_watch.h"
#include "tests/platform/toolkit/sample_windows.h"
#include "tests/support/platform_results.h"
#include "tests/support/toolkit_session.h"

namespace {

// Whether the locale the test runs in is a Chinese one (the first of LC_ALL, LC_MESSAGES and LANG
// that is set; under Wine the one Wine took its language from).
bool ChineseLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return std::string(value).rfind("zh", 0) == 0;
  }
  return false;
}

using Toolkit = SampleWindowTest;

// Runs `handler` as FirstWindow's TextChanged handler, raised by writing its edit box.
void RaiseHandler(Handler handler) {
  Bind("TextChanged", handler);
  WriteProperty({FirstWindow(), G("输入")}, TextProperty::text, "98800");
}

TEST_F(Toolkit, WindowsOpenCentredOnTheScreenAndCreatedHandlersPlaceThem) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
  EXPECT_EQ(ReadProperty(FirstWindow(), NumberProperty::left), 810);
  EXPECT_EQ(ReadProperty(FirstWindow(), NumberProperty::top), 440);
  EXPECT_EQ(ReadProperty(FirstWindow(), NumberProperty::width), 300);
  ASSERT_TRUE(LoadWindow(SecondWindow()));  // its Created handler places it
  EXPECT_EQ(ReadProperty(SecondWindow(), NumberProperty::left), 1115);
  EXPECT_EQ(ReadProperty(SecondWindow(), NumberProperty::top), 440);
  EXPECT_EQ(ReadProperty(SecondWindow(), NumberProperty::width), 200);
}

TEST_F(Toolkit, WindowPropertiesReadBackWhatWasWritten) {
  WriteProperty(FirstWindow(), NumberProperty::left, 1121);
  WriteProperty(FirstWindow(), NumberProperty::top, 20);
  EXPECT_EQ(ReadProperty(FirstWindow(), NumberProperty::left), 1121);
  EXPECT_EQ(ReadProperty(FirstWindow(), NumberProperty::top), 20);
  EXPECT_EQ(ReadProperty(FirstWindow(), NumberProperty::width), 300);
  WriteProperty(FirstWindow(), NumberProperty::width, 400);
  EXPECT_EQ(ReadProperty(FirstWindow(), NumberProperty::width), 400);
  EXPECT_EQ(ReadProperty(FirstWindow(), NumberProperty::left), 1121);
  EXPECT_EQ(ReadProperty(FirstWindow(), TextProperty::text), G("第一"));
  WriteProperty(FirstWindow(), TextProperty::text, G("使用说明"));
  EXPECT_EQ(ReadProperty(FirstWindow(), TextProperty::text), G("使用说明"));
  WriteProperty({FirstWindow(), G("标题")}, TextProperty::text, G("新标题"));
  EXPECT_EQ(ReadProperty({FirstWindow(), G("标题")}, TextProperty::text), G("新标题"));
  EXPECT_EQ(ReadProperty({FirstWindow(), G("按钮")}, TextProperty::text), G("按一下"));
  EXPECT_EQ(ReadProperty({FirstWindow(), G("背景")}, TextProperty::text), "");
  EXPECT_EQ(ReadProperty({FirstWindow(), G("没有这个控件")}, TextProperty::text), "");
  const Text longText(40000, 'a');  // edit boxes have no length limit of their own
  WriteProperty({FirstWindow(), G("输入")}, TextProperty::text, longText);
  EXPECT_EQ(ReadProperty({FirstWindow(), G("输入")}, TextProperty::text), longText);
  EXPECT_EQ(ReadProperty(SecondWindow(), NumberProperty::left), 0);  // not loaded
  EXPECT_EQ(ReadProperty(SecondWindow(), TextProperty::text), "");
}

// What is typed is not bound to GBK: the reading says which character it had to make a '?' of.
TEST_F(Toolkit, ReadingTypedTextNamesTheFirstCharacterGbkLacks) {
  const struct {
    const char* box;
    const char* written;  // GBK, through the program
    const char* typed;    // through the keyboard
    std::string read;
    char32_t lacking;
  } cases[] = {
      {"输入", "u_p", "ä한", "u_p??", 0xE4},
      {"密码", "", "x😀", std::string("x") + kGbkForOutsideBmp, 0x1F600},
      {"输入", "张三", "数据", G("张三数据"), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    const WindowPart box{FirstWindow(), G(c.box)};
    WriteProperty(box, TextProperty::text, G(c.written));
    TypeText(FirstWindow(), c.box, c.typed);
    char32_t lacking = 1;
    EXPECT_EQ(ReadProperty(box, TextProperty::text, &lacking), c.read);
    EXPECT_EQ(lacking, c.lacking);
    EXPECT_EQ(ReadProperty(box, TextProperty::text), c.read);  // the '?' stays where it stood
  }
  char32_t lacking = 1;
  EXPECT_EQ(ReadProperty({FirstWindow(), G("没有这个控件")}, TextProperty::text, &lacking), "");
  EXPECT_EQ(lacking, 0u);
}

int textChanges = 0;
TEST_F(Toolkit, WritingAnEditBoxRaisesTextChangedOnceChangedOrNot) {
  textChanges = 0;
  RaiseHandler([] { ++textChanges; });
  EXPECT_EQ(textChanges, 1);
  WriteProperty({FirstWindow(), G("输入")}, TextProperty::text, "98800");  // the same content
  EXPECT_EQ(textChanges, 2);
  WriteProperty({FirstWindow(), G("说明")}, TextProperty::text, "");  // a label raises nothing
  EXPECT_EQ(textChanges, 2);
}

TEST_F(Toolkit, WindowsGoOnlyOnceTheHandlerHasReturned) {
  const struct {
    const char* how;
    Handler closes;
  } cases[] = {
      {"UnloadWindow", [] { UnloadWindow(FirstWindow()); }},
      {"WM_CLOSE", [] { EXPECT_EQ(SendWindowMessage(FirstWindow(), WM_CLOSE, 0, 0), 0); }},
      // A box runs a loop of its own inside the handler: the window outlives it too.
      {"UnloadWindow, then a message box",
       [] {
         UnloadWindow(FirstWindow());
         ShowMessage("", G("温馨提示!"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    ASSERT_TRUE(LoadWindow(FirstWindow()));
    WatchMessages([](const ShownMessage&) { EXPECT_TRUE(IsWindowLoaded(FirstWindow())); });
    static bool loadedAfterwards;
    static Handler closes;
    closes = c.closes;
    RaiseHandler([] {
      closes();
      loadedAfterwards = IsWindowLoaded(FirstWindow());
    });
    EXPECT_TRUE(loadedAfterwards);
    EXPECT_TRUE(IsWindowLoaded(FirstWindow()));
    Settle();
    EXPECT_FALSE(IsWindowLoaded(FirstWindow()));
    EXPECT_EQ(ReadProperty(FirstWindow(), NumberProperty::left), 0);
  }
  UnloadWindow(FirstWindow());  // not loaded: nothing happens
  EXPECT_EQ(SendWindowMessage(FirstWindow(), WM_CLOSE, 0, 0), 0);
}

TEST_F(Toolkit, DescriptionThatCannotBeBuiltLoadsNothing) {
  auto label = [](const char* name, const char* parent) {
    return ControlDescription{.kind = ControlKind::transparentLabel,
                              .name = name,
                              .parent = parent,
                              .width = 10,
                              .height = 10};
  };
  ControlDescription missingImage{.kind = ControlKind::pictureBox,
                                  .name = "box",
                                  .width = 10,
                                  .height = 10,
                                  .image = SampleImage("no_such_image.png")};
  ControlDescription missingButtonImage{.kind = ControlKind::pictureButton,
                                        .name = "button",
                                        .width = 10,
                                        .height = 10,
                                        .image = SampleImage("button_normal.png"),
                                        .hoverImage = SampleImage("button_hover.png"),
                                        .pressedImage = "no_such_file.png"};
  const WindowDescription broken[] = {
      {.name = "UnknownParent", .width = 50, .height = 50, .controls = {label("a", "nowhere")}},
      {.name = "RepeatedName",
       .width = 50,
       .height = 50,
       .controls = {label("a", ""), label("a", "")}},
      {.name = "MissingImage", .width = 50, .height = 50, .controls = {missingImage}},
      {.name = "MissingButtonImage", .width = 50, .height = 50, .controls = {missingButtonImage}},
      {.name = "MissingIcon", .width = 50, .height = 50, .icon = SampleImage("no_such_icon.png")},
  };
  for (const WindowDescription& window : broken) {
    SCOPED_TRACE(window.name);
    EXPECT_FALSE(LoadWindow(window));
    EXPECT_FALSE(IsWindowLoaded(window));
    EXPECT_EQ(ReadProperty(window, NumberProperty::width), 0);
  }
  EXPECT_TRUE(IsWindowLoaded(FirstWindow()));
}

TEST_F(Toolkit, MessageBoxHasCaptionTextOneOkButtonAndNoIcon) {
  std::vector<ShownMessage> shown;
  WatchMessages([&](const ShownMessage& message) { shown.push_back(message); });
  ShowMessage(G("步数请勿大于98800"), G("温馨提示!"));
  ShowMessage("<b>as typed</b> &OK", G("温馨提示!"));
  ShowMessage("", G("温馨提示!"));
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].caption, G("温馨提示!"));
  EXPECT_EQ(shown[0].text, G("步数请勿大于98800"));
  EXPECT_EQ(shown[0].buttonCount, 1);
  // The button as MessageBoxA shows it in the user's language, without an icon.
  EXPECT_EQ(shown[0].buttonText, ChineseLocale() ? G("确定") : Text("OK"));
  EXPECT_FALSE(shown[0].buttonHasIcon);
  EXPECT_FALSE(shown[0].hasIcon);
  EXPECT_TRUE(shown[0].modal);
  EXPECT_EQ(shown[1].text, "<b>as typed</b> &OK");
  EXPECT_EQ(shown[2].text, "");
  EXPECT_EQ(shown[2].buttonCount, 1);
}

// A reply may carry a text far larger than a box can show: the box stays on the screen with its
// OK button, and shows up without a long freeze.
TEST_F(Toolkit, LongMessageStaysOnTheScreen) {
  auto repeated = [](const char* utf8, std::size_t bytes) {
    const Text piece = G(utf8);
    Text text;
    while (text.size() + piece.size() <= bytes) text += piece;
    return text;
  };
  const struct {
    const char* what;
    Text text;
  } cases[] = {
      {"one line of 4 MiB", repeated("步数请勿大于98800 ", 4u << 20)},
      {"a hundred thousand short lines", repeated("一行短字\r\n", 1'000'000)},
  };
  const Text cutMark = G("\r\n……");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShownMessage shown;
    WatchMessages([&](const ShownMessage& message) { shown = message; });
    const auto start = std::chrono::steady_clock::now();
    ShowMessage(c.text, G("温馨提示!"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_TRUE(shown.withinScreen);
    EXPECT_EQ(shown.buttonCount, 1);
    if (kMessageBoxHoldsWholeText) {
      EXPECT_TRUE(shown.text == c.text);
    } else {
      ASSERT_GT(shown.text.size(), cutMark.size());
      const Text head = shown.text.substr(0, shown.text.size() - cutMark.size());
      EXPECT_EQ(shown.text.substr(head.size()), cutMark);
      EXPECT_EQ(c.text.compare(0, head.size(), head), 0);
    }
  }
}

TEST_F(Toolkit, LoopRunsUntilTheLastWindowIsGone) {
  ASSERT_TRUE(LoadWindow(SecondWindow()));
  bool secondOutlivedFirst = false;
  RunSoon([&] {
    CloseFromWindowSystem(FirstWindow());
    RunSoon([&] {
      RunSoon([&] {
        secondOutlivedFirst = !IsWindowLoaded(FirstWindow()) && IsWindowLoaded(SecondWindow());
        UnloadWindow(SecondWindow());
      });
    });
  });
  RunMessageLoop();
  EXPECT_TRUE(secondOutlivedFirst);
  EXPECT_FALSE(IsWindowLoaded(SecondWindow()));
  EXPECT_FALSE(IsWindowLoaded(FirstWindow()));
}

// Closing the window while its handler waits on a blocking call ends the call; the window goes
// once the handler has returned.
bool cancelled = false;
std::chrono::steady_clock::duration waited;
bool loadedAfterTheCall = false;
TEST_F(Toolkit, ClosingTheWindowEndsItsBlockingCall) {
  cancelled = false;
  RunSoon([] { CloseFromWindowSystem(FirstWindow()); });
  RaiseHandler([] {
    const auto start = std::chrono::steady_clock::now();
    std::atomic<bool> stop = false;
    RunBlockingCall(
        [&stop] {
          const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
          while (!stop && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        },
        [&stop] {
          cancelled = true;
          stop = true;
        });
    waited = std::chrono::steady_clock::now() - start;
    loadedAfterTheCall = IsWindowLoaded(FirstWindow());
  });
  EXPECT_TRUE(cancelled);
  EXPECT_LT(waited, std::chrono::seconds(10));
  EXPECT_TRUE(loadedAfterTheCall);
  Settle();
  EXPECT_FALSE(IsWindowLoaded(FirstWindow()));
}

// A call nobody closes runs to its end while the loop goes on.
TEST_F(Toolkit, BlockingCallRunsToItsEndWhileTheLoopGoesOn) {
  static bool loopRan;
  loopRan = false;
  RunSoon([] { loopRan = true; });
  RaiseHandler([] {
    std::atomic<bool> finished = false;
    RunBlockingCall(
        [&finished] {
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          finished = true;
        },
        [] { ADD_FAILURE() << "cancelled"; });
    EXPECT_TRUE(finished);
  });
  EXPECT_TRUE(loopRan);
  EXPECT_TRUE(IsWindowLoaded(FirstWindow()));
}

}  // namespace
