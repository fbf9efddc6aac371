// The top-level window every description becomes: no frame, Esc closes it, and closing it in any
// way goes through the toolkit's core.
#pragma once

#include <QWidget>

#include <map>

#include "platform/toolkit/window_description.h"

class SkinnedWindow : public QWidget {
 public:
  explicit SkinnedWindow(const WindowDescription& description);
  const WindowDescription& description() const { return description_; }

  // Notes which control a widget of this window stands for.
  void AddControl(const QWidget* widget, const ControlDescription& control);
  // The control `widget` stands for; nullptr for the window and for widgets of no control.
  const ControlDescription* ControlOf(const QWidget* widget) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  const WindowDescription& description_;
  std::map<const QWidget*, const ControlDescription*> controls_;
};
