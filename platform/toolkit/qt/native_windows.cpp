// Windows and controls as Qt widgets, the application object and the message loop.
#include <QApplication>
#include <QEventLoop>
#include <QProxyStyle>
#include <QScreen>

#include <memory>
#include <utility>

#include "platform/toolkit/core.h"
#include "platform/toolkit/qt/controls.h"
#include "platform/toolkit/qt/image_file.h"
#include "platform/toolkit/qt/native.h"
#include "platform/toolkit/qt/qt_text.h"
#include "platform/toolkit/qt/window_drag.h"

namespace {

// The application object, when the toolkit made it (a test may bring its own).
std::unique_ptr<QApplication> ownApplication;
// Doubles as the started flag: StartNative returns at once while it is set, and StopNative clears
// it because the application object deletes it as its child.
WindowDrag* windowDrag = nullptr;
// Set only while RunNativeLoop runs, so QuitNativeLoop does nothing outside it.
QEventLoop* messageLoop = nullptr;

// Edit boxes show the mask their description asks for.
class ToolkitStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    // The property is read from the widget being drawn; where it is not set, the QVariant is
    // invalid and the base style's character is used.
    if (hint == SH_LineEdit_PasswordCharacter && widget) {
      QVariant mask = widget->property("maskCharacter");
      if (mask.isValid()) return mask.toChar().unicode();
    }
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

}  // namespace

void StartNative() {
  if (windowDrag) return;
  // When an application object already exists, it is used and ownApplication stays empty, so
  // StopNative then leaves it alone.
  if (!qApp) {
    // QApplication keeps references to argc and argv for its whole life, hence the statics; argv
    // ends with a null entry.
    static int argc = 1;
    static char name[] = "update-steps";
    static char* argv[] = {name, nullptr};
    ownApplication = std::make_unique<QApplication>(argc, argv);
  }
  // Windows are hidden and destroyed by the toolkit's own calls; without this, closing the last
  // window would quit the application.
  QApplication::setQuitOnLastWindowClosed(false);
  QGuiApplication::setDesktopFileName(QStringLiteral("update-steps"));
  QApplication::setStyle(new ToolkitStyle);
  windowDrag = new WindowDrag;
  // As qApp's child it is deleted with the application, and as qApp's event filter it sees the
  // mouse events of every widget, which it needs to record presses anywhere.
  windowDrag->setParent(qApp);
  qApp->installEventFilter(windowDrag);
}

void StopNative() {
  if (!ownApplication) return;
  windowDrag = nullptr;  // goes with its parent
  // Deletes the application and with it windowDrag; the pointer was cleared first so a later
  // StartNative starts over.
  ownApplication.reset();
}

ScreenSize NativeScreenSize() {
  QScreen* screen = qApp ? QGuiApplication::primaryScreen() : nullptr;
  // Without an application or a primary screen, both sizes are 0.
  if (!screen) return {};
  return {screen->geometry().width(), screen->geometry().height()};
}

int GetSystemMetrics(int index) {
  const ScreenSize screen = NativeScreenSize();
  if (index == SM_CXSCREEN) return screen.width;
  if (index == SM_CYSCREEN) return screen.height;
  return 0;
}

NativeWindow* CreateNativeWindow(const WindowDescription& window, int left, int top) {
  auto widget = std::make_unique<SkinnedWindow>(window);
  // An icon that cannot be read fails the whole window; the unique_ptr then deletes the widget, so
  // nothing is left behind.
  if (!window.icon.empty()) {
    QImage icon = ReadImage(ToQString(window.icon));
    if (icon.isNull()) return nullptr;
    widget->setWindowIcon(QIcon(QPixmap::fromImage(std::move(icon))));
  }
  widget->move(left, top);
  auto* native = new NativeWindow;
  // The NativeWindow does not own the widget through the QPointer; DestroyNativeWindow deletes it
  // explicitly, and the pointer reads null if it goes some other way.
  native->widget = widget.release();
  return native;
}

NativeControl* CreateNativeControl(NativeWindow* window, const ControlDescription& control,
                                   NativeControl* parent) {
  SkinnedWindow* top = window->widget;
  // A control with no parent control goes directly on the window.
  QWidget* widget = CreateControl(control, top->description(), parent ? parent->widget : top);
  if (!widget) return nullptr;
  // The window keeps the control description by address, as does the NativeControl, so the
  // description must outlive the window.
  top->AddControl(widget, control);
  window->controls.push_back(std::make_unique<NativeControl>(NativeControl{widget, &control}));
  return window->controls.back().get();
}

void DestroyNativeWindow(NativeWindow* window) {
  // Deleting the widget also deletes the control widgets that are its children; deleting a null
  // pointer, when the widget is already gone, does nothing.
  delete window->widget.data();
  delete window;
}

void ShowNativeWindow(NativeWindow* window) {
  window->widget->show();
  window->widget->activateWindow();
}

void BringNativeWindowForward(NativeWindow* window) {
  window->widget->raise();
  window->widget->activateWindow();
}

bool NativeWindowVisible(const NativeWindow* window) { return window->widget->isVisible(); }

void MinimiseNativeWindow(NativeWindow* window) { window->widget->showMinimized(); }

WindowRectangle NativeWindowRectangle(const NativeWindow* window) {
  const QRect frame = window->widget->frameGeometry();
  return {frame.left(), frame.top(), frame.width(), frame.height()};
}

void PlaceNativeWindow(NativeWindow* window, const WindowRectangle& rectangle) {
  // Frameless: the frame is the widget itself.
  window->widget->move(rectangle.left, rectangle.top);
  window->widget->resize(rectangle.width, rectangle.height);
}

Text NativeWindowCaption(const NativeWindow* window, char32_t* lacking) {
  return FromQString(window->widget->windowTitle(), lacking);
}

void SetNativeWindowCaption(NativeWindow* window, const Text& caption) {
  window->widget->setWindowTitle(ToQString(caption));
}

Text NativeControlText(const NativeControl* control, char32_t* lacking) {
  return FromQString(ControlText(control->widget), lacking);
}

void SetNativeControlText(NativeControl* control, const Text& text) {
  SetControlText(control->widget, ToQString(text));
}

// Start does nothing when the left button is already up.
void StartNativeMove(NativeWindow* window) { windowDrag->Start(window->widget); }

void PostNativeCall(std::function<void()> call) {
  // Queued, so the call runs from the event loop after the current event, never inside
  // PostNativeCall.
  QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection);
}

void RunNativeLoop() {
  QEventLoop loop;
  messageLoop = &loop;
  // Blocks until QuitNativeLoop calls exit.
  loop.exec();
  messageLoop = nullptr;
}

void QuitNativeLoop() {
  if (messageLoop) messageLoop->exit();
}
