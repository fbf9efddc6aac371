#include "platform/toolkit/qt/skinned_window.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "platform/toolkit/core.h"
#include "platform/toolkit/qt/qt_text.h"

SkinnedWindow::SkinnedWindow(const WindowDescription& description)
    : QWidget(nullptr), description_(description) {
  Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
  if (description.minimiseBox) flags |= Qt::WindowMinimizeButtonHint;
  if (description.maximiseBox) flags |= Qt::WindowMaximizeButtonHint;
  setWindowFlags(flags);
  setObjectName(ToQString(description.name));
  setWindowTitle(ToQString(description.caption));
  resize(description.width, description.height);
}

void SkinnedWindow::AddControl(const QWidget* widget, const ControlDescription& control) {
  controls_[widget] = &control;
}

const ControlDescription* SkinnedWindow::ControlOf(const QWidget* widget) const {
  auto found = controls_.find(widget);
  return found == controls_.end() ? nullptr : found->second;
}

// Controls pass Esc on, so it reaches the window wherever the focus is.
void SkinnedWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    RequestClose(description_);
    return;
  }
  QWidget::keyPressEvent(event);
}

// Closed by the window system: destroyed like any other way, after the current event.
void SkinnedWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  RequestClose(description_);
}
