// What the Qt backend's windows and controls are, for its own pieces.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "platform/toolkit/backend.h"
#include "platform/toolkit/qt/skinned_window.h"

struct NativeControl {
  QWidget* widget = nullptr;  // owned by its window
  const ControlDescription* description = nullptr;
};

struct NativeWindow {
  QPointer<SkinnedWindow> widget;
  std::vector<std::unique_ptr<NativeControl>> controls;
};
