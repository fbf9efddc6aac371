// Handlers bound by name, the event window, and work that waits for the running handler.
#include <utility>
#include <vector>

#include "platform/toolkit/core.h"
#include "platform/toolkit/core_internal.h"

namespace {

HandlerResolver resolver = nullptr;
std::vector<const WindowDescription*> eventWindows;
// Work that came due while a handler was still running (in a nested loop such as a message box or
// a busy wait); it runs once the outermost handler has returned.
std::vector<std::function<void()>> afterHandlers;

const Text& HandlerName(const ControlDescription& control, ControlEvent event) {
  switch (event) {
    case ControlEvent::clicked:
      return control.onClicked;
    case ControlEvent::textChanged:
      return control.onTextChanged;
    case ControlEvent::leftButtonPressed:
      break;
  }
  return control.onLeftButtonPressed;
}

}  // namespace

void SetHandlerResolver(HandlerResolver newResolver) { resolver = newResolver; }

const WindowDescription* EventWindow() {
  return eventWindows.empty() ? nullptr : eventWindows.back();
}

void RaiseEvent(const WindowDescription& window, const Text& handlerName) {
  if (handlerName.empty() || !resolver) return;
  Handler handler = resolver(handlerName);
  if (!handler) return;
  eventWindows.push_back(&window);
  handler();
  eventWindows.pop_back();
  if (eventWindows.empty()) {
    for (const std::function<void()>& work : std::exchange(afterHandlers, {})) work();
  }
}

void RaiseControlEvent(const WindowDescription& window, const ControlDescription& control,
                       ControlEvent event) {
  RaiseEvent(window, HandlerName(control, event));
}

bool HandlerRunning() { return !eventWindows.empty(); }

void AfterHandlers(std::function<void()> work) {
  if (eventWindows.empty()) {
    work();
  } else {
    afterHandlers.push_back(std::move(work));
  }
}
