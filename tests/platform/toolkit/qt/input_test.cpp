// Mouse and keyboard on the Qt backend's windows, as the window system delivers them: dragging,
// Esc, minimising, edit events, unloading, the end of the message loop, and message boxes. On the
// tests' own windows (sample_windows.h).
#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <chrono>

#include <gtest/gtest.h>

#include "platform/toolkit/message_watch.h"
#include "tests/platform/toolkit/sample_windows.h"
#include "tests/support/qt/widgets.h"
#include "tests/support/toolkit_session.h"

namespace {

using ToolkitInput = SampleWindowTest;

TEST_F(ToolkitInput, PressOnBackgroundOrDisabledLabelDragsOtherControlsDoNot) {
  const struct {
    const char* pressedOn;  // a control, or nullptr for the bare background
    bool drags;
  } cases[] = {
      {nullptr, true}, {"标题", true},    {"输入", false},
      {"按钮", false}, {"最小化", false}, {"说明", false},
  };
  const QPoint by(30, 20);
  QWidget* window = WindowWidget("FirstWindow");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pressedOn ? c.pressedOn : "background");
    const QPoint before = window->pos();
    DragBy(
        window,
        c.pressedOn ? MiddleInWindow(ControlWidget("FirstWindow", c.pressedOn)) : QPoint(150, 80),
        by);
    EXPECT_EQ(window->pos(), c.drags ? before + by : before);
  }
}

TEST_F(ToolkitInput, DraggingOneWindowMovesOnlyThatWindow) {
  ASSERT_TRUE(LoadWindow(SecondWindow()));
  Settle();
  QWidget* second = WindowWidget("SecondWindow");
  QWidget* first = WindowWidget("FirstWindow");
  QPoint secondBefore = second->pos(), firstBefore = first->pos();
  DragBy(second, QPoint(10, 80), QPoint(-40, 15));
  EXPECT_EQ(second->pos(), secondBefore + QPoint(-40, 15));
  EXPECT_EQ(first->pos(), firstBefore);
}

TEST_F(ToolkitInput, EscInAnEditBoxClosesTheWindowAfterTheEvent) {
  QWidget* box = ControlWidget("FirstWindow", "输入");
  box->setFocus();
  QTest::keyClick(box, Qt::Key_Escape);
  // Destroyed once control is back in the loop, never inside the event.
  EXPECT_TRUE(IsWindowLoaded(FirstWindow()));
  Settle();
  EXPECT_FALSE(IsWindowLoaded(FirstWindow()));
  EXPECT_EQ(WindowWidget("FirstWindow"), nullptr);
}

TEST_F(ToolkitInput, MinimiseButtonMinimises) {
  QWidget* window = WindowWidget("FirstWindow");
  QWidget* minimise = ControlWidget("FirstWindow", "最小化");
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                    PlaceInWindow(minimise) + QPoint(10, 10));
  Settle();
  EXPECT_TRUE(window->isMinimized());
  EXPECT_TRUE(IsWindowLoaded(FirstWindow()));
}

TEST_F(ToolkitInput, CloseButtonUnloadsItsWindow) {
  QWidget* window = WindowWidget("FirstWindow");
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(285, 15));
  Settle();
  EXPECT_FALSE(IsWindowLoaded(FirstWindow()));
}

int textChanges = 0;

TEST_F(ToolkitInput, EditBoxRaisesTextChangedForEveryKey) {
  Bind("TextChanged", [] { ++textChanges; });
  textChanges = 0;
  QWidget* box = ControlWidget("FirstWindow", "输入");
  box->setFocus();
  QTest::keyClicks(box, "100000");
  EXPECT_EQ(textChanges, 6);
  EXPECT_EQ(ReadProperty({FirstWindow(), G("输入")}, TextProperty::text), "100000");
}

TEST_F(ToolkitInput, ProgramRunsUntilTheLastWindowIsGone) {
  ASSERT_TRUE(LoadWindow(SecondWindow()));
  bool secondOutlivedFirst = false;
  // Close FirstWindow by its button; once that has taken effect, check and close SecondWindow by
  // Esc.
  QTimer::singleShot(0, [&] {
    QTest::mouseClick(WindowWidget("FirstWindow")->windowHandle(), Qt::LeftButton, {},
                      QPoint(285, 15));
    QTimer::singleShot(0, [&] {
      secondOutlivedFirst = !IsWindowLoaded(FirstWindow()) && IsWindowLoaded(SecondWindow());
      QTest::keyClick(WindowWidget("SecondWindow"), Qt::Key_Escape);
    });
  });
  // A stuck loop fails the test instead of hanging it.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] {
    UnloadWindow(FirstWindow());
    UnloadWindow(SecondWindow());
  });
  guard.start(10000);
  RunMessageLoop();
  EXPECT_TRUE(guard.isActive());
  EXPECT_TRUE(secondOutlivedFirst);
  EXPECT_FALSE(IsWindowLoaded(SecondWindow()));
}

TEST_F(ToolkitInput, HugeMessageStaysOnTheScreenAndScrolls) {
  constexpr std::size_t kBodyCap = 64u << 20;
  auto repeated = [](const char* utf8, std::size_t bytes) {
    const Text piece = G(utf8);
    Text text;
    text.reserve(bytes);
    while (text.size() + piece.size() <= bytes) text += piece;
    return text;
  };
  const struct {
    const char* what;
    Text text;
    double charactersPerByte;  // in UTF-16 code units
  } cases[] = {
      {"one line of 64 MiB", repeated("步数请勿大于98800 ", kBodyCap), 12.0 / 18},
      {"a million short lines", repeated("一行短字\r\n", 10'000'000), 6.0 / 10},
  };
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShownMessage shown;
    QRect box, ok;
    int scrollsTo = 0;
    WatchMessages([&](const ShownMessage& message) {
      shown = message;
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      box = dialog->frameGeometry();
      auto* button = dialog->findChild<QAbstractButton*>();
      ASSERT_NE(button, nullptr);
      ok = QRect(button->mapToGlobal(QPoint()), button->size());
      for (const QScrollBar* bar : dialog->findChildren<QScrollBar*>()) {
        if (bar->orientation() == Qt::Vertical && bar->isVisible()) scrollsTo = bar->maximum();
      }
    });
    const auto start = std::chrono::steady_clock::now();
    ShowMessage(c.text, G("温馨提示!"));
    // Loose, for a busy machine: the old box took 11 s for a single megabyte.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_TRUE(screen.contains(box))
        << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    EXPECT_TRUE(screen.contains(ok));
    EXPECT_TRUE(shown.text == c.text);
    EXPECT_EQ(shown.buttonCount, 1);
    // The scroll range reaches the last page: everything but one screenful lies below the top.
    const double characters = c.charactersPerByte * static_cast<double>(c.text.size());
    EXPECT_GT(scrollsTo, characters - 20000);
  }
}

}  // namespace
