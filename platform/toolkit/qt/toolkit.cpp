// Loaded windows, their properties, the message loop and the binding of events to handlers.
#include "platform/toolkit/toolkit.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/toolkit/busy_wait.h"
#include "platform/toolkit/qt/controls.h"
#include "platform/toolkit/qt/image_file.h"
#include "platform/toolkit/qt/qt_text.h"
#include "platform/toolkit/qt/skinned_window.h"
#include "platform/toolkit/qt/toolkit_internal.h"
#include "platform/toolkit/qt/window_drag.h"

namespace {

// The QPointers read null once their widget is deleted, so an entry whose window is gone counts as
// not loaded.
struct LoadedWindow {
  QPointer<SkinnedWindow> widget;
  std::map<Text, QPointer<QWidget>> controls;
};

// The application object, when the toolkit made it (a test may bring its own).
std::unique_ptr<QApplication> ownApplication;
WindowDrag* windowDrag = nullptr;
HandlerResolver resolver = nullptr;
// Keyed by the description's address, so a window is known only through the same description
// object.
std::map<const WindowDescription*, LoadedWindow> loadedWindows;
// The windows whose handlers are running, innermost last; a handler running a nested loop lets
// more be pushed.
std::vector<const WindowDescription*> eventWindows;
// Windows whose destruction came due while a handler was still running (in a nested loop such as
// a message box or a busy wait); they go once the outermost handler has returned.
std::vector<QPointer<SkinnedWindow>> pendingDestroys;
QEventLoop* messageLoop = nullptr;

// Edit boxes show the mask their description asks for.
class ToolkitStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    if (hint == SH_LineEdit_PasswordCharacter && widget) {
      QVariant mask = widget->property("maskCharacter");
      if (mask.isValid()) return mask.toChar().unicode();
    }
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

LoadedWindow* Find(const WindowDescription& window) {
  auto found = loadedWindows.find(&window);
  // An entry whose widget is gone is treated as absent, although it stays in the map until
  // DestroyNow or a new LoadWindow replaces it.
  return found == loadedWindows.end() || !found->second.widget ? nullptr : &found->second;
}

QWidget* FindControl(const WindowPart& part) {
  LoadedWindow* loaded = Find(part.window);
  if (!loaded) return nullptr;
  // An empty control name stands for the window itself.
  if (part.control.empty()) return loaded->widget;
  auto found = loaded->controls.find(part.control);
  return found == loaded->controls.end() ? nullptr : found->second.data();
}

void DestroyNow(QPointer<SkinnedWindow> window) {
  if (!window) return;
  // While any handler runs, even another window's, destruction waits; RaiseEvent reschedules the
  // waiting windows once the outermost handler returns.
  if (!eventWindows.empty()) {
    pendingDestroys.push_back(window);
    return;
  }
  auto found = loadedWindows.find(&window->description());
  // The entry is erased only if it still names this widget; when the same description was loaded
  // again meanwhile, the new window's entry is kept.
  if (found != loadedWindows.end() && found->second.widget == window) loadedWindows.erase(found);
  delete window.data();
  // Destroying the last loaded window ends RunMessageLoop's loop.
  if (loadedWindows.empty() && messageLoop) messageLoop->exit();
}

// Builds the window and its controls; nullptr (and nothing left over) when it cannot.
std::unique_ptr<SkinnedWindow> Build(const WindowDescription& description,
                                     std::map<Text, QPointer<QWidget>>* controls) {
  auto window = std::make_unique<SkinnedWindow>(description);
  if (!description.icon.empty()) {
    QImage icon = ReadImage(ToQString(description.icon));
    if (icon.isNull()) return nullptr;
    window->setWindowIcon(QIcon(QPixmap::fromImage(std::move(icon))));
  }
  for (const ControlDescription& control : description.controls) {
    // A repeated name fails the build; returning drops the window, and the controls already made
    // go with it as its children.
    if (controls->count(control.name)) return nullptr;
    QWidget* parent = window.get();
    // A parent control must come earlier in the list, since only controls already made can be
    // found.
    if (!control.parent.empty()) {
      auto found = controls->find(control.parent);
      if (found == controls->end()) return nullptr;
      parent = found->second;
    }
    QWidget* widget = CreateControl(control, description, parent);
    if (!widget) return nullptr;
    (*controls)[control.name] = widget;
  }
  return window;
}

}  // namespace

void RaiseEvent(const WindowDescription& window, const Text& handlerName) {
  if (handlerName.empty() || !resolver) return;
  // Resolved on every event, so a new resolver applies from the next event on.
  Handler handler = resolver(handlerName);
  if (!handler) return;
  eventWindows.push_back(&window);
  handler();
  eventWindows.pop_back();
  if (eventWindows.empty()) {
    // The list is emptied before rescheduling, so each window is queued once; the queued
    // DestroyNow then runs with no handler on the stack.
    for (const QPointer<SkinnedWindow>& window : std::exchange(pendingDestroys, {})) {
      ScheduleDestroy(window);
    }
  }
}

QWidget* EventWindowWidget() {
  if (eventWindows.empty()) return nullptr;
  LoadedWindow* loaded = Find(*eventWindows.back());
  return loaded ? loaded->widget.data() : nullptr;
}

void ScheduleDestroy(QWidget* window) {
  // A widget that is not a SkinnedWindow gives a null pointer, which DestroyNow ignores.
  QPointer<SkinnedWindow> target = dynamic_cast<SkinnedWindow*>(window);
  QMetaObject::invokeMethod(
      qApp, [target] { DestroyNow(target); }, Qt::QueuedConnection);
}

void InitialiseToolkit() {
  if (windowDrag) return;
  if (!qApp) {
    static int argc = 1;
    static char name[] = "update-steps";
    static char* argv[] = {name, nullptr};
    ownApplication = std::make_unique<QApplication>(argc, argv);
  }
  QApplication::setQuitOnLastWindowClosed(false);
  QGuiApplication::setDesktopFileName(QStringLiteral("update-steps"));
  QApplication::setStyle(new ToolkitStyle);
  windowDrag = new WindowDrag;
  windowDrag->setParent(qApp);
  qApp->installEventFilter(windowDrag);
  InstallBusyWait();
}

void SetHandlerResolver(HandlerResolver newResolver) { resolver = newResolver; }

void RunMessageLoop() {
  // With no window loaded nothing could ever end the loop, so it is not entered.
  if (!loadedWindows.empty()) {
    QEventLoop loop;
    messageLoop = &loop;
    loop.exec();
    messageLoop = nullptr;
  }
  // Only an application the toolkit made is deleted; its child windowDrag goes with it, so the
  // pointer is cleared and InitialiseToolkit can run again.
  if (ownApplication) {
    windowDrag = nullptr;  // goes with its parent
    ownApplication.reset();
  }
}

bool LoadWindow(const WindowDescription& window, const WindowDescription*, bool) {
  InitialiseToolkit();
  if (LoadedWindow* loaded = Find(window)) {
    loaded->widget->raise();
    loaded->widget->activateWindow();
    return true;
  }
  std::map<Text, QPointer<QWidget>> controls;
  std::unique_ptr<SkinnedWindow> widget = Build(window, &controls);
  if (!widget) return false;
  // Centred on the primary screen: a 400 by 300 window on a 1920 by 1080 screen goes to (760,
  // 390); with no screen the metrics are 0 and it goes to (-200, -150).
  widget->move((GetSystemMetrics(SM_CXSCREEN) - window.width) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - window.height) / 2);
  QPointer<SkinnedWindow> shown = widget.release();
  // Registered before Created is raised, so its handler can read and write the window and its
  // controls.
  loadedWindows[&window] = LoadedWindow{shown, std::move(controls)};
  RaiseEvent(window, window.onCreated);
  // Shown only if the widget still exists once the Created handler has returned.
  if (shown) {
    shown->show();
    shown->activateWindow();
  }
  return true;
}

bool IsWindowLoaded(const WindowDescription& window) { return Find(window) != nullptr; }

void UnloadWindow(const WindowDescription& window) {
  if (LoadedWindow* loaded = Find(window)) ScheduleDestroy(loaded->widget);
}

const WindowDescription* EventWindow() {
  return eventWindows.empty() ? nullptr : eventWindows.back();
}

int ReadProperty(const WindowDescription& window, NumberProperty property) {
  LoadedWindow* loaded = Find(window);
  if (!loaded) return 0;
  // The frame rectangle: its left, top and width are reported.
  QRect rectangle = loaded->widget->frameGeometry();
  switch (property) {
    case NumberProperty::left:
      return rectangle.left();
    case NumberProperty::top:
      return rectangle.top();
    case NumberProperty::width:
      return rectangle.width();
  }
  // Reached only for a value outside the enumeration.
  return 0;
}

Text ReadProperty(const WindowPart& part, TextProperty property) {
  // Callers of this overload do not want the lacking character, so it goes to a local.
  char32_t lacking;
  return ReadProperty(part, property, &lacking);
}

Text ReadProperty(const WindowPart& part, TextProperty, char32_t* lacking) {
  *lacking = 0;
  QWidget* widget = FindControl(part);
  if (!widget) return {};
  // The window part reads its caption, a control its text.
  return FromQString(part.control.empty() ? widget->windowTitle() : ControlText(widget), lacking);
}

void WriteProperty(const WindowDescription& window, NumberProperty property, int value) {
  LoadedWindow* loaded = Find(window);
  if (!loaded) return;
  QWidget* widget = loaded->widget;
  QPoint place = widget->pos();
  switch (property) {
    case NumberProperty::left:
      widget->move(value, place.y());
      break;
    case NumberProperty::top:
      widget->move(place.x(), value);
      break;
    case NumberProperty::width:
      widget->resize(value, widget->height());
      break;
  }
}

void WriteProperty(const WindowPart& part, TextProperty, const Text& value) {
  QWidget* widget = FindControl(part);
  if (!widget) return;
  if (part.control.empty()) {
    widget->setWindowTitle(ToQString(value));
    return;
  }
  SetControlText(widget, ToQString(value));
  // The event is raised after the text is set, for every edit box of that name, whether or not the
  // text changed.
  for (const ControlDescription& control : part.window.controls) {
    if (control.name == part.control && control.kind == ControlKind::editBox) {
      RaiseEvent(part.window, control.onTextChanged);
    }
  }
}

void WriteProperty(const WindowDescription& window, WindowState) {
  LoadedWindow* loaded = Find(window);
  // A hidden window is left as it is.
  if (loaded && loaded->widget->isVisible()) loaded->widget->showMinimized();
}

std::int32_t SendWindowMessage(const WindowDescription& window, std::uint32_t message,
                               std::uint32_t wParam, std::int32_t) {
  LoadedWindow* loaded = Find(window);
  if (!loaded) return 0;
  // Starts the move only while the left button is down.
  if (message == WM_NCLBUTTONDOWN && wParam == HTCAPTION) windowDrag->Start(loaded->widget);
  // Closes through the same queued destruction as UnloadWindow.
  if (message == WM_CLOSE) ScheduleDestroy(loaded->widget);
  return 0;
}

int GetSystemMetrics(int index) {
  // Without an application or a primary screen every index gives 0.
  QScreen* screen = qApp ? QGuiApplication::primaryScreen() : nullptr;
  if (!screen) return 0;
  if (index == SM_CXSCREEN) return screen->geometry().width();
  if (index == SM_CYSCREEN) return screen->geometry().height();
  return 0;
}
