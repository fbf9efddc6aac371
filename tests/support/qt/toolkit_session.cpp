// The window tests' session on Qt's offscreen platform.
#include "tests/support/toolkit_session.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "platform/codepage/codepage.h"
#include "tests/support/qt/widgets.h"
#include "tests/support/throwaway_home.h"

void StartToolkit() {
  if (qApp) return;
  // Set before the QApplication exists, because Qt picks its platform plugin when the application
  // object is made.
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" OFFSCREEN_CONFIG);
  // Whatever the windows store goes to a throw-away home, never the tester's documents.
  static ThrowawayHome home;
  // Static because QApplication keeps references to argc and argv for its whole life.
  static int argc = 1;
  static char name[] = "windows_test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  InitialiseToolkit();
}

Text G(const char* utf8) { return GbkFromUtf8(utf8); }

void TypeText(const WindowDescription& window, const char* utf8Control, const char* utf8Text) {
  QWidget* control = ControlWidget(window.name.c_str(), utf8Control);
  if (!control) return;
  // Keys by their text: QTest's own key clicks know only ASCII keys.
  for (char32_t character : QString::fromUtf8(utf8Text).toUcs4()) {
    // One press and release per code point, so a character outside the BMP arrives as one event
    // whose text holds both of its UTF-16 units.
    const QString text = QString::fromUcs4(&character, 1);
    QTest::sendKeyEvent(QTest::Press, control, Qt::Key_unknown, text, Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, control, Qt::Key_unknown, text, Qt::NoModifier);
  }
  Settle();
}

void Settle() {
  // Several rounds, because work run in one round may post more for the next.
  for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
}

// A zero-interval timer runs on a later pass of whichever event loop is running, never inside this
// call.
void RunSoon(std::function<void()> work) { QTimer::singleShot(0, qApp, std::move(work)); }

void CloseFromWindowSystem(const WindowDescription& window) {
  if (QWidget* widget = WindowWidget(window.name.c_str())) widget->close();
}

QWidget* WindowWidget(const char* name) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == QLatin1String(name)) return widget;
  }
  return nullptr;
}

QWidget* ControlWidget(const char* window, const char* utf8Name) {
  QWidget* top = WindowWidget(window);
  return top ? top->findChild<QWidget*>(QString::fromUtf8(utf8Name)) : nullptr;
}

// A null QPoint is the control's top-left corner, mapped up through its parents.
QPoint PlaceInWindow(const QWidget* control) { return control->mapTo(control->window(), QPoint()); }

QPoint MiddleInWindow(const QWidget* control) {
  return PlaceInWindow(control) + control->rect().center();
}

void DragBy(QWidget* window, QPoint at, QPoint by) {
  QWindow* handle = window->windowHandle();
  // Kept in global coordinates because the drag may move the window: if the window moves by `by`,
  // mapFromGlobal turns pressGlobal + by back into `at`, and the button is released there.
  const QPoint pressGlobal = handle->mapToGlobal(at);
  QTest::mousePress(handle, Qt::LeftButton, {}, at);
  QTest::mouseMove(handle, at + by);
  // Released where the mouse now is, in the window's present coordinates.
  QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(pressGlobal + by));
  Settle();
}

void SaveScreenshot(const QImage& image, const char* file) {
  QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
  image.save(QStringLiteral(SCREENSHOT_DIR "/") + QLatin1String(file));
}
