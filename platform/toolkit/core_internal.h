// What the core's own pieces share among themselves; not for the backends or the system code.
#pragma once

#include <functional>

#include "platform/toolkit/window_description.h"
#include "text/text.h"

// Calls the handler bound under handlerName (if any) with `window` as the event window.
void RaiseEvent(const WindowDescription& window, const Text& handlerName);
// True while an event handler runs (in a nested loop too: a message box, a busy wait).
bool HandlerRunning();
// Runs `work` once the outermost running handler has returned, in order; at once when none runs.
void AfterHandlers(std::function<void()> work);

// Destroys the window once control is back in the loop and no handler runs (UnloadWindow,
// WM_CLOSE, Esc and a close asked for by the window system all end here). Nothing for a window
// that is not loaded.
void ScheduleDestroy(const WindowDescription& window);

// Blocking calls made from a handler keep the windows painting but take no input: the call runs
// on a worker thread while the loop handles everything but user input, which waits until the call
// is done. Closing the window whose handler made the call ends the call early. The handler still
// sees one synchronous call. Removed again, blocking calls simply block.
void InstallBusyWait();
void RemoveBusyWait();
// Ends the running blocking call when it was made for `window`.
void EndBusyWaitFor(const WindowDescription& window);
