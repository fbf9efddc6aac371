// The loaded windows: built from their descriptions, their controls by name, their properties,
// when they go, and the message loop that runs while any is left.
#include <cstdint>
#include <map>
#include <utility>

#include "platform/blocking/blocking.h"
#include "platform/toolkit/core.h"
#include "platform/toolkit/core_internal.h"

namespace {

// Keeps the description so WriteProperty can tell an edit box from other kinds.
struct LoadedControl {
  NativeControl* native = nullptr;
  const ControlDescription* description = nullptr;
};

struct LoadedWindow {
  NativeWindow* native = nullptr;
  // Keyed by control name; BuildControls fails on a repeated name, so each name maps to exactly
  // one control.
  std::map<Text, LoadedControl> controls;
  // Tells this loading of the window from a later one, for destructions asked for earlier.
  std::uint64_t serial = 0;
};

// Keyed by the description's address, so a description is loaded at most once at a time.
std::map<const WindowDescription*, LoadedWindow> loadedWindows;
// Each successful load takes the next serial, starting at 1.
std::uint64_t lastSerial = 0;
// True only while RunMessageLoop is inside RunNativeLoop; DestroyNow quits the loop only then,
// once the last window is gone.
bool looping = false;

// The pointer stays valid until DestroyNow erases the entry; adding other windows to the std::map
// does not move it.
LoadedWindow* Find(const WindowDescription& window) {
  auto found = loadedWindows.find(&window);
  return found == loadedWindows.end() ? nullptr : &found->second;
}

const LoadedControl* FindControl(const WindowPart& part) {
  LoadedWindow* loaded = Find(part.window);
  if (!loaded) return nullptr;
  auto found = loaded->controls.find(part.control);
  return found == loaded->controls.end() ? nullptr : &found->second;
}

void DestroyNow(const WindowDescription* window, std::uint64_t serial) {
  // While any handler runs, even within a nested loop, the destruction waits. Once the outermost
  // handler returns, it is scheduled anew and posted to the loop again.
  if (HandlerRunning()) {
    AfterHandlers([window] { ScheduleDestroy(*window); });
    return;
  }
  auto found = loadedWindows.find(window);
  // A different serial means the window was destroyed and loaded again after this call was posted.
  // Example: posted with serial 3, reloaded as 4, nothing happens.
  if (found == loadedWindows.end() || found->second.serial != serial) return;
  NativeWindow* native = found->second.native;
  loadedWindows.erase(found);
  DestroyNativeWindow(native);
  if (loadedWindows.empty() && looping) QuitNativeLoop();
}

// Builds the window's controls in order; false when one cannot be made.
bool BuildControls(const WindowDescription& window, LoadedWindow* loaded) {
  // Controls are made in description order, so a parent must be listed before its children or the
  // lookup below fails.
  for (const ControlDescription& control : window.controls) {
    // On any failure, LoadWindow destroys the window, and with it the controls already made here.
    if (loaded->controls.count(control.name)) return false;
    NativeControl* parent = nullptr;
    if (!control.parent.empty()) {
      auto found = loaded->controls.find(control.parent);
      if (found == loaded->controls.end()) return false;
      parent = found->second.native;
    }
    NativeControl* made = CreateNativeControl(loaded->native, control, parent);
    if (!made) return false;
    loaded->controls[control.name] = LoadedControl{made, &control};
  }
  return true;
}

}  // namespace

void ScheduleDestroy(const WindowDescription& window) {
  LoadedWindow* loaded = Find(window);
  if (!loaded) return;
  // The destruction always runs later from the loop, never inside the caller. The serial captured
  // now ties it to this loading.
  PostNativeCall([window = &window, serial = loaded->serial] { DestroyNow(window, serial); });
}

void RequestClose(const WindowDescription& window) {
  // Ends a blocking call made for this window first, so its handler can return and the deferred
  // destruction can go ahead.
  EndBusyWaitFor(window);
  ScheduleDestroy(window);
}

NativeWindow* LoadedNativeWindow(const WindowDescription& window) {
  LoadedWindow* loaded = Find(window);
  return loaded ? loaded->native : nullptr;
}

NativeControl* LoadedNativeControl(const WindowPart& part) {
  const LoadedControl* control = FindControl(part);
  return control ? control->native : nullptr;
}

void InitialiseToolkit() {
  // Runs on every LoadWindow; StartNative does nothing after its first call until StopNative.
  StartNative();
  InstallBusyWait();
}

void RunMessageLoop() {
  // With no window loaded, the loop is skipped. Either way, the busy wait is removed, so later
  // blocking calls simply block.
  if (!loadedWindows.empty()) {
    looping = true;
    RunNativeLoop();
    looping = false;
  }
  RemoveBusyWait();
  StopNative();
}

// The owner and flag parameters are ignored. Example: a 1920-wide screen and an 800-wide window
// give left (1920 - 800) / 2 = 560; a window wider than the screen gets a negative left.
bool LoadWindow(const WindowDescription& window, const WindowDescription*, bool) {
  InitialiseToolkit();
  if (LoadedWindow* loaded = Find(window)) {
    BringNativeWindowForward(loaded->native);
    return true;
  }
  const ScreenSize screen = NativeScreenSize();
  LoadedWindow loaded;
  loaded.native = CreateNativeWindow(window, (screen.width - window.width) / 2,
                                     (screen.height - window.height) / 2);
  if (!loaded.native) return false;
  // Nothing is recorded in loadedWindows for a window that failed to build.
  if (!BuildControls(window, &loaded)) {
    DestroyNativeWindow(loaded.native);
    return false;
  }
  loaded.serial = ++lastSerial;
  // Copied so the check after onCreated can tell whether the window is still this loading.
  const std::uint64_t serial = loaded.serial;
  loadedWindows[&window] = std::move(loaded);
  // onCreated runs before the window is shown.
  RaiseEvent(window, window.onCreated);
  if (LoadedWindow* created = Find(window); created && created->serial == serial) {
    ShowNativeWindow(created->native);
  }
  return true;
}

bool IsWindowLoaded(const WindowDescription& window) { return Find(window) != nullptr; }

void UnloadWindow(const WindowDescription& window) { ScheduleDestroy(window); }

int ReadProperty(const WindowDescription& window, NumberProperty property) {
  LoadedWindow* loaded = Find(window);
  // The rectangle is read from the backend on each call; 0 when the window is not loaded.
  if (!loaded) return 0;
  const WindowRectangle rectangle = NativeWindowRectangle(loaded->native);
  switch (property) {
    case NumberProperty::left:
      return rectangle.left;
    case NumberProperty::top:
      return rectangle.top;
    case NumberProperty::width:
      return rectangle.width;
  }
  // Reached only for a value outside the listed properties.
  return 0;
}

Text ReadProperty(const WindowPart& part, TextProperty property) {
  // This overload discards the first character GBK lacks.
  char32_t lacking;
  return ReadProperty(part, property, &lacking);
}

Text ReadProperty(const WindowPart& part, TextProperty, char32_t* lacking) {
  *lacking = 0;
  if (part.control.empty()) {
    LoadedWindow* loaded = Find(part.window);
    return loaded ? NativeWindowCaption(loaded->native, lacking) : Text();
  }
  const LoadedControl* control = FindControl(part);
  return control ? NativeControlText(control->native, lacking) : Text();
}

void WriteProperty(const WindowDescription& window, NumberProperty property, int value) {
  LoadedWindow* loaded = Find(window);
  if (!loaded) return;
  WindowRectangle rectangle = NativeWindowRectangle(loaded->native);
  switch (property) {
    case NumberProperty::left:
      rectangle.left = value;
      break;
    case NumberProperty::top:
      rectangle.top = value;
      break;
    case NumberProperty::width:
      rectangle.width = value;
      break;
  }
  PlaceNativeWindow(loaded->native, rectangle);
}

void WriteProperty(const WindowPart& part, TextProperty, const Text& value) {
  if (part.control.empty()) {
    if (LoadedWindow* loaded = Find(part.window)) SetNativeWindowCaption(loaded->native, value);
    return;
  }
  const LoadedControl* control = FindControl(part);
  if (!control) return;
  SetNativeControlText(control->native, value);
  // Only an edit box raises textChanged here, because the backend's setter raises no event itself.
  if (control->description->kind == ControlKind::editBox) {
    RaiseControlEvent(part.window, *control->description, ControlEvent::textChanged);
  }
}

void WriteProperty(const WindowDescription& window, WindowState) {
  LoadedWindow* loaded = Find(window);
  // Minimises only a visible window; the WindowState value is ignored.
  if (loaded && NativeWindowVisible(loaded->native)) MinimiseNativeWindow(loaded->native);
}

std::int32_t SendWindowMessage(const WindowDescription& window, std::uint32_t message,
                               std::uint32_t wParam, std::int32_t) {
  LoadedWindow* loaded = Find(window);
  if (!loaded) return 0;
  // A non-client left press on the caption starts the move that follows the mouse. Any other
  // message returns 0 and has no effect.
  if (message == WM_NCLBUTTONDOWN && wParam == HTCAPTION) StartNativeMove(loaded->native);
  // WM_CLOSE takes the same deferred path as UnloadWindow.
  if (message == WM_CLOSE) ScheduleDestroy(window);
  return 0;
}
