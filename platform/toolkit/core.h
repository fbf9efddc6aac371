// What the toolkit's core gives its backends (backend.h): the user's actions come in here and
// the core decides what they mean. Not for the system code.
#pragma once

#include <functional>

#include "platform/toolkit/backend.h"
#include "platform/toolkit/message_watch.h"
#include "platform/toolkit/toolkit.h"

enum class ControlEvent { clicked, textChanged, leftButtonPressed };

// The user clicked, edited or pressed on the control: its handler runs with `window` as the event
// window.
void RaiseControlEvent(const WindowDescription& window, const ControlDescription& control,
                       ControlEvent event);

// The window system, or Esc, asks the window to close: a blocking call made for it ends, and the
// window is destroyed once no handler runs.
void RequestClose(const WindowDescription& window);

enum class HeldInput { escape, leftPress, other };

// User input the busy loop holds back: on the window (nullptr: none of ours) and control (nullptr:
// the window itself or none of ours). Esc without modifiers, or a left press on a control that
// closes its window, ends the blocking call when it is that call's window.
void NoteHeldInput(const WindowDescription* window, const ControlDescription* control,
                   HeldInput input);

// True while a blocking call runs; the windows then show the busy cursor.
bool BusyWaiting();

// The watcher WatchMessages set; empty when none is.
const std::function<void(const ShownMessage&)>& MessageWatcher();

// The backend's window of a loaded window, or of one of its controls; nullptr when the window is
// not loaded or has no such control. For test support.
NativeWindow* LoadedNativeWindow(const WindowDescription& window);
NativeControl* LoadedNativeControl(const WindowPart& part);
