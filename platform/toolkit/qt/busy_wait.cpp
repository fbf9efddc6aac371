// The Qt backend's busy loop: a nested loop that holds user input back.
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>

#include <memory>
#include <utility>
#include <vector>

#include "platform/toolkit/core.h"
#include "platform/toolkit/qt/skinned_window.h"

namespace {

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      return true;
    default:
      return false;
  }
}

// While a blocking call runs, user input waits: every input event is held back and delivered,
// in order, once the call is done. Each is reported to the core first, which ends the call when
// it asks to close the call's window.
class InputHold : public QObject {
 public:
  InputHold() { qApp->installEventFilter(this); }
  ~InputHold() override { qApp->removeEventFilter(this); }

  // Stops holding and hands the held events on.
  void Release() {
    qApp->removeEventFilter(this);
    for (auto& [receiver, event] : held_) {
      if (receiver) QCoreApplication::postEvent(receiver, event.release());
    }
    held_.clear();
  }

  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (!IsUserInput(event->type())) return false;
    Report(receiver, event);
    held_.emplace_back(receiver, std::unique_ptr<QEvent>(event->clone()));
    return true;
  }

 private:
  // The widget an event is for: the receiver itself, or for events the window system hands to
  // a top-level window, the widget under the pointer.
  static QWidget* TargetWidget(QObject* receiver, QEvent* event) {
    if (auto* widget = qobject_cast<QWidget*>(receiver)) return widget;
    auto* window = qobject_cast<QWindow*>(receiver);
    if (!window) return nullptr;
    for (QWidget* topLevel : QApplication::topLevelWidgets()) {
      if (topLevel->windowHandle() != window) continue;
      if (event->type() != QEvent::MouseButtonPress) return topLevel;
      QWidget* under = topLevel->childAt(static_cast<QMouseEvent*>(event)->position().toPoint());
      return under ? under : topLevel;
    }
    return nullptr;
  }

  static HeldInput KindOf(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        return HeldInput::escape;
      }
    }
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      return HeldInput::leftPress;
    }
    return HeldInput::other;
  }

  static void Report(QObject* receiver, QEvent* event) {
    QWidget* target = TargetWidget(receiver, event);
    auto* window = target ? dynamic_cast<SkinnedWindow*>(target->window()) : nullptr;
    if (!window) return;
    NoteHeldInput(&window->description(), window->ControlOf(target), KindOf(event));
  }

  std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
};

QEventLoop* busyLoop = nullptr;

}  // namespace

void RunNativeBusyLoop(const std::atomic<bool>& finished) {
  QEventLoop wait;
  busyLoop = &wait;
  InputHold hold;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Paint, timer and window-system events go on; input is held back until afterwards. Wakes are
  // queued, so the loop sees one even when the call ended before the loop started; a late one
  // from an earlier call only makes it look again.
  while (!finished) wait.exec();
  busyLoop = nullptr;
  QApplication::restoreOverrideCursor();
  hold.Release();
}

void WakeNativeLoop() {
  QMetaObject::invokeMethod(
      qApp,
      [] {
        if (busyLoop) busyLoop->quit();
      },
      Qt::QueuedConnection);
}
