// Loaded windows, their properties, the message loop and the binding of events to handlers.
#include "platform/toolkit/toolkit.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/toolkit/busy_wait.h"
#include "platform/toolkit/win32/parts.h"
#include "platform/toolkit/win32/pictures.h"
#include "platform/toolkit/win32/wide_text.h"

namespace {

// Class of the message-only window that receives kDestroyLater.
constexpr wchar_t kDispatcherClass[] = L"UpdateStepsDispatcher";
// Posted to the dispatcher: destroy the window in wParam.
constexpr UINT kDestroyLater = WM_APP + 1;

// Created once by InitialiseToolkit; a non-null value marks the toolkit as initialised.
HWND dispatcher = nullptr;
HandlerResolver resolver = nullptr;
// Keyed by the description's address, so each description has at most one loaded window at a time.
std::map<const WindowDescription*, std::unique_ptr<LoadedWindow>> loadedWindows;
// Holds the handle of every window and every control that has a window of its own; transparent
// labels have no entry.
std::map<HWND, Part*> parts;
// A stack of the windows whose handlers are running, innermost last; RaiseEvent pushes and pops
// around each handler, and EventWindow reads the top.
std::vector<const WindowDescription*> eventWindows;
// Windows whose destruction came due while a handler was still running (in a nested loop such as
// a message box or a busy wait); they go once the outermost handler has returned.
std::vector<HWND> pendingDestroys;

LoadedWindow* Find(const WindowDescription& window) {
  auto found = loadedWindows.find(&window);
  return found == loadedWindows.end() ? nullptr : found->second.get();
}

// An empty control name stands for the window itself; an unknown window or control gives nullptr.
Part* FindPart(const WindowPart& part) {
  LoadedWindow* loaded = Find(part.window);
  if (!loaded) return nullptr;
  if (part.control.empty()) return &loaded->self;
  auto found = loaded->controls.find(part.control);
  return found == loaded->controls.end() ? nullptr : found->second.get();
}

// Removes only the handle entries; the LoadedWindow and its parts stay with whoever owns them.
void Forget(LoadedWindow* window) {
  parts.erase(window->self.handle);
  for (const auto& [name, part] : window->controls) {
    if (part->handle) parts.erase(part->handle);
  }
}

// While any handler runs the destruction waits, so a handler never returns into a window whose
// parts are already freed.
void DestroyNow(HWND handle) {
  if (!eventWindows.empty()) {
    pendingDestroys.push_back(handle);
    return;
  }
  for (auto found = loadedWindows.begin(); found != loadedWindows.end(); ++found) {
    if (found->second->self.handle != handle) continue;
    // Taken out of the map first, so the window already counts as unloaded while its destruction
    // messages arrive, yet the object lives until Forget has run.
    std::unique_ptr<LoadedWindow> window = std::move(found->second);
    loadedWindows.erase(found);
    // The parts stay until the window and its controls are gone, since destroying sends them
    // messages still.
    DestroyWindow(handle);
    Forget(window.get());
    // A handle that no loaded window has, such as one scheduled twice, is ignored.
    return;
  }
}

LRESULT CALLBACK DispatcherProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kDestroyLater) {
    DestroyNow(reinterpret_cast<HWND>(wParam));
    return 0;
  }
  return DefWindowProcW(handle, message, wParam, lParam);
}

// Builds the window's controls; false (the caller destroys the window) when one cannot be made.
bool BuildControls(LoadedWindow* window) {
  for (const ControlDescription& control : window->description->controls) {
    // A repeated control name fails the whole window.
    if (window->controls.count(control.name)) return false;
    Part* parent = &window->self;
    // A parent must come before its children in the description, since only controls built so far
    // are searched.
    if (!control.parent.empty()) {
      auto found = window->controls.find(control.parent);
      // Labels have no window to hold other controls.
      if (found == window->controls.end() || !found->second->handle) return false;
      parent = found->second.get();
    }
    auto part = std::make_unique<Part>();
    part->window = window;
    part->control = &control;
    Part* made = part.get();
    // The part belongs to the window before it is created, so on failure it is freed with the
    // window.
    window->controls[control.name] = std::move(part);
    if (!CreateControl(made, parent)) return false;
    if (made->handle) parts[made->handle] = made;
  }
  return true;
}

}  // namespace

Part* PartOf(HWND handle) {
  auto found = parts.find(handle);
  return found == parts.end() ? nullptr : found->second;
}

HWND HandleOf(const WindowDescription& window, const Text& control) {
  Part* found = FindPart({window, control});
  return found ? found->handle : nullptr;
}

LoadedWindow::~LoadedWindow() {
  if (icon) DestroyIcon(icon);
}

void RaiseEvent(const WindowDescription& window, const Text& handlerName) {
  // With no handler name or no resolver nothing happens; a name that resolves to an empty handler
  // likewise does nothing.
  if (handlerName.empty() || !resolver) return;
  Handler handler = resolver(handlerName);
  if (!handler) return;
  eventWindows.push_back(&window);
  handler();
  eventWindows.pop_back();
  if (eventWindows.empty()) {
    // Destructions deferred while handlers ran are posted again rather than done here, so they
    // happen from the message loop after this call has returned.
    for (HWND window : std::exchange(pendingDestroys, {})) ScheduleDestroy(window);
  }
}

HWND EventWindowHandle() {
  if (eventWindows.empty()) return nullptr;
  LoadedWindow* loaded = Find(*eventWindows.back());
  return loaded ? loaded->self.handle : nullptr;
}

void ScheduleDestroy(HWND window) {
  PostMessageW(dispatcher, kDestroyLater, reinterpret_cast<WPARAM>(window), 0);
}

bool PreTranslate(const MSG& message) {
  if (message.message != WM_KEYDOWN) return false;
  // The key may reach any control; its top-level ancestor decides whether it concerns one of our
  // windows.
  HWND root = GetAncestor(message.hwnd, GA_ROOT);
  Part* window = PartOf(root);
  // Only a window's own part, one with no control description, qualifies.
  if (!window || window->control) return false;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  // A negative GetKeyState value, its high bit set, means the key is down.
  const bool otherModifier = GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0;
  // Controls pass Esc on, so it reaches the window wherever the focus is.
  if (message.wParam == VK_ESCAPE && !shift && !otherModifier) {
    ScheduleDestroy(root);
    return true;
  }
  // Shift+Tab moves backwards; Tab is consumed even when there is no control to move to.
  if (message.wParam == VK_TAB && !otherModifier) {
    if (HWND next = GetNextDlgTabItem(root, GetFocus(), shift)) SetFocus(next);
    return true;
  }
  return false;
}

// A desktop is always there to create windows on.
bool CanShowWindows() { return true; }

void InitialiseToolkit() {
  // Later calls do nothing once the dispatcher exists.
  if (dispatcher) return;
  RegisterClasses();
  WNDCLASSEXW dispatcherClass{};
  dispatcherClass.cbSize = sizeof(dispatcherClass);
  dispatcherClass.hInstance = GetModuleHandleW(nullptr);
  dispatcherClass.lpfnWndProc = DispatcherProcedure;
  dispatcherClass.lpszClassName = kDispatcherClass;
  RegisterClassExW(&dispatcherClass);
  // HWND_MESSAGE makes a message-only window: never shown, it only receives the messages posted to
  // it.
  dispatcher = CreateWindowExW(0, kDispatcherClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  InstallBusyWait();
}

void SetHandlerResolver(HandlerResolver newResolver) { resolver = newResolver; }

void RunMessageLoop() {
  MSG message;
  // Ends when the last window is unloaded, or when GetMessageW returns 0 for WM_QUIT or -1 for an
  // error.
  while (!loadedWindows.empty() && GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (PreTranslate(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

bool LoadWindow(const WindowDescription& window, const WindowDescription*, bool) {
  InitialiseToolkit();
  // Loading a window that is already loaded only shows it and brings it forward.
  if (LoadedWindow* loaded = Find(window)) {
    ShowWindow(loaded->self.handle, SW_SHOW);
    SetForegroundWindow(loaded->self.handle);
    return true;
  }
  auto loaded = std::make_unique<LoadedWindow>();
  loaded->description = &window;
  loaded->self.window = loaded.get();
  if (!window.icon.empty()) {
    loaded->icon = LoadIconPicture(window.icon);
    // An icon that cannot be loaded fails the load before any window is made.
    if (!loaded->icon) return false;
  }
  // The minimise box and system menu give the taskbar button its minimise and close.
  DWORD style = WS_POPUP | WS_CLIPCHILDREN;
  if (window.minimiseBox) style |= WS_MINIMIZEBOX | WS_SYSMENU;
  if (window.maximiseBox) style |= WS_MAXIMIZEBOX | WS_SYSMENU;
  HWND handle = CreateWindowExW(
      WS_EX_APPWINDOW | WS_EX_CONTROLPARENT, kWindowClass, WideFromGbk(window.caption).c_str(),
      style, (GetSystemMetrics(SM_CXSCREEN) - window.width) / 2,
      (GetSystemMetrics(SM_CYSCREEN) - window.height) / 2, window.width, window.height, nullptr,
      nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!handle) return false;
  loaded->self.handle = handle;
  if (!BuildControls(loaded.get())) {
    DestroyWindow(handle);
    // The window's own handle was not yet added to parts, so Forget here drops only the controls'
    // entries; the LoadedWindow is freed when `loaded` goes out of scope.
    Forget(loaded.get());
    return false;
  }
  parts[handle] = &loaded->self;
  if (loaded->icon) {
    SendMessageW(handle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(loaded->icon));
    SendMessageW(handle, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(loaded->icon));
  }
  // Registered before onCreated runs, so the handler can read and write this window's properties.
  loadedWindows[&window] = std::move(loaded);
  RaiseEvent(window, window.onCreated);
  // The window is shown only if its handle still names a window after the handler has run.
  if (IsWindow(handle)) {
    ShowWindow(handle, SW_SHOW);
    SetForegroundWindow(handle);
  }
  return true;
}

bool IsWindowLoaded(const WindowDescription& window) { return Find(window) != nullptr; }

void UnloadWindow(const WindowDescription& window) {
  if (LoadedWindow* loaded = Find(window)) ScheduleDestroy(loaded->self.handle);
}

const WindowDescription* EventWindow() {
  return eventWindows.empty() ? nullptr : eventWindows.back();
}

int ReadProperty(const WindowDescription& window, NumberProperty property) {
  LoadedWindow* loaded = Find(window);
  RECT rectangle;
  // An unloaded window or a failed GetWindowRect reads 0; the values come from the outer rectangle
  // in screen pixels.
  if (!loaded || !GetWindowRect(loaded->self.handle, &rectangle)) return 0;
  switch (property) {
    case NumberProperty::left:
      return rectangle.left;
    case NumberProperty::top:
      return rectangle.top;
    case NumberProperty::width:
      return rectangle.right - rectangle.left;
  }
  return 0;
}

Text ReadProperty(const WindowPart& part, TextProperty property) {
  char32_t lacking;
  return ReadProperty(part, property, &lacking);
}

Text ReadProperty(const WindowPart& part, TextProperty, char32_t* lacking) {
  *lacking = 0;
  Part* found = FindPart(part);
  if (!found) return {};
  // A control's text comes from ControlText; characters GBK lacks become '?' and the first of them
  // goes to *lacking.
  if (found->control) return GbkFromWide(ControlText(*found), lacking);
  // One more character than the length leaves room for the terminating null; the string is then
  // cut to what GetWindowTextW copied, a buffer of 6 for "Setup" ending at 5.
  std::wstring caption(static_cast<std::size_t>(GetWindowTextLengthW(found->handle)) + 1, L'\0');
  caption.resize(static_cast<std::size_t>(
      GetWindowTextW(found->handle, caption.data(), static_cast<int>(caption.size()))));
  return GbkFromWide(caption, lacking);
}

void WriteProperty(const WindowDescription& window, NumberProperty property, int value) {
  LoadedWindow* loaded = Find(window);
  RECT rectangle;
  if (!loaded || !GetWindowRect(loaded->self.handle, &rectangle)) return;
  int left = rectangle.left, top = rectangle.top, width = rectangle.right - rectangle.left;
  // Each case changes one value and keeps the rest: a move adds SWP_NOSIZE, a width change adds
  // SWP_NOMOVE and keeps the current height.
  UINT keep = SWP_NOZORDER | SWP_NOACTIVATE;
  switch (property) {
    case NumberProperty::left:
      left = value;
      keep |= SWP_NOSIZE;
      break;
    case NumberProperty::top:
      top = value;
      keep |= SWP_NOSIZE;
      break;
    case NumberProperty::width:
      width = value;
      keep |= SWP_NOMOVE;
      break;
  }
  SetWindowPos(loaded->self.handle, nullptr, left, top, width, rectangle.bottom - rectangle.top,
               keep);
}

void WriteProperty(const WindowPart& part, TextProperty, const Text& value) {
  Part* found = FindPart(part);
  if (!found) return;
  if (!found->control) {
    SetWindowTextW(found->handle, WideFromGbk(value).c_str());
    return;
  }
  SetControlText(found, WideFromGbk(value));
  // SetControlText raises no event, so an edit box's change handler is raised here; the other
  // kinds raise none.
  if (found->control->kind == ControlKind::editBox) {
    RaiseEvent(part.window, found->control->onTextChanged);
  }
}

void WriteProperty(const WindowDescription& window, WindowState) {
  LoadedWindow* loaded = Find(window);
  // Only a visible window is minimised.
  if (loaded && IsWindowVisible(loaded->self.handle)) ShowWindow(loaded->self.handle, SW_MINIMIZE);
}

std::int32_t SendWindowMessage(const WindowDescription& window, std::uint32_t message,
                               std::uint32_t wParam, std::int32_t) {
  LoadedWindow* loaded = Find(window);
  if (!loaded) return 0;
  HWND handle = loaded->self.handle;
  // A request to drag the window by its caption, as a press on a title bar would start it.
  if (message == WM_NCLBUTTONDOWN && wParam == HTCAPTION) {
    // With the mouse buttons swapped, the primary button is the right one.
    const int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    if (GetAsyncKeyState(button) >= 0) return 0;  // the button is already up
    // The window system's own move, as a press on a title bar starts it.
    POINT at;
    GetCursorPos(&at);
    // The capture is released so the window system can take the mouse for its own move loop, which
    // runs inside SendMessageW until the move ends.
    ReleaseCapture();
    SendMessageW(handle, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(at.x, at.y));
  }
  // Closing is deferred through the dispatcher like any other unload; every message returns 0.
  if (message == WM_CLOSE) ScheduleDestroy(handle);
  return 0;
}
