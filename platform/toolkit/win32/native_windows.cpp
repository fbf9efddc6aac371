// Windows and controls on user32, the calls posted for later and the message loop.
#include <map>
#include <memory>
#include <utility>

#include "platform/toolkit/core.h"
#include "platform/toolkit/win32/parts.h"
#include "platform/toolkit/win32/pictures.h"
#include "platform/toolkit/win32/wide_text.h"

namespace {

// The class of a message-only window that runs posted calls on this thread.
constexpr wchar_t kDispatcherClass[] = L"UpdateStepsDispatcher";
// Posted to the dispatcher: run the std::function<void()> in lParam, then delete it.
constexpr UINT kRunPosted = WM_APP + 1;

// Null until StartNative; PostNativeCall sends its calls here.
HWND dispatcher = nullptr;
// Each of our windows with a handle, mapped to its Part; entries go in only after CreateWindowExW
// returns.
std::map<HWND, Part*> parts;
// Set by QuitNativeLoop and read by RunNativeLoop after each message.
bool quitLoop = false;

void Forget(NativeWindow* window) {
  parts.erase(window->self.handle);
  for (const std::unique_ptr<NativeControl>& control : window->controls) {
    // Labels have no handle and were never in the map.
    if (control->handle) parts.erase(control->handle);
  }
}

LRESULT CALLBACK DispatcherProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRunPosted) {
    // The unique_ptr takes the call the poster allocated and deletes it once the call returns, or
    // if it throws.
    std::unique_ptr<std::function<void()>> call(reinterpret_cast<std::function<void()>*>(lParam));
    (*call)();
    return 0;
  }
  return DefWindowProcW(handle, message, wParam, lParam);
}

}  // namespace

// Null for any window that is not ours, including message boxes.
Part* PartOf(HWND handle) {
  auto found = parts.find(handle);
  return found == parts.end() ? nullptr : found->second;
}

HWND HandleOf(const WindowDescription& window, const Text& control) {
  // An empty control name asks for the window itself.
  if (control.empty()) {
    NativeWindow* native = LoadedNativeWindow(window);
    return native ? native->self.handle : nullptr;
  }
  NativeControl* native = LoadedNativeControl({window, control});
  return native ? native->handle : nullptr;
}

NativeWindow::~NativeWindow() {
  if (icon) DestroyIcon(icon);
}

bool PreTranslate(const MSG& message) {
  // Only key presses in one of our top-level windows are looked at; everything else goes to
  // TranslateMessage as usual.
  if (message.message != WM_KEYDOWN) return false;
  HWND root = GetAncestor(message.hwnd, GA_ROOT);
  Part* window = PartOf(root);
  if (!window || window->control) return false;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool otherModifier = GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0;
  // Controls pass Esc on, so it reaches the window wherever the focus is.
  if (message.wParam == VK_ESCAPE && !shift && !otherModifier) {
    RequestClose(*window->window->description);
    return true;
  }
  // Tab goes forward and Shift+Tab back; with Ctrl or Alt it is left to the system.
  if (message.wParam == VK_TAB && !otherModifier) {
    // WS_EX_CONTROLPARENT lets the search go down into picture boxes; the key is used up even when
    // no control takes the focus.
    if (HWND next = GetNextDlgTabItem(root, GetFocus(), shift)) SetFocus(next);
    return true;
  }
  return false;
}

void StartNative() {
  // Once the dispatcher exists, later calls return at once.
  if (dispatcher) return;
  RegisterClasses();
  WNDCLASSEXW dispatcherClass{};
  dispatcherClass.cbSize = sizeof(dispatcherClass);
  dispatcherClass.hInstance = GetModuleHandleW(nullptr);
  dispatcherClass.lpfnWndProc = DispatcherProcedure;
  dispatcherClass.lpszClassName = kDispatcherClass;
  RegisterClassExW(&dispatcherClass);
  // HWND_MESSAGE makes a message-only window: never shown, but it receives posted messages.
  dispatcher = CreateWindowExW(0, kDispatcherClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
}

// The classes and the dispatcher live as long as the process.
void StopNative() {}

// A desktop is always there to create windows on.
bool CanShowWindows() { return true; }

ScreenSize NativeScreenSize() {
  // The size of the primary screen in pixels.
  return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// Null when the icon or the window cannot be made, and the unique_ptr then frees the half-made
// window; otherwise the caller owns it until DestroyNativeWindow.
NativeWindow* CreateNativeWindow(const WindowDescription& window, int left, int top) {
  auto native = std::make_unique<NativeWindow>();
  native->description = &window;
  // The back pointer lets message handlers reach the description through part->window.
  native->self.window = native.get();
  if (!window.icon.empty()) {
    native->icon = LoadIconPicture(window.icon);
    if (!native->icon) return nullptr;
  }
  // The minimise box and system menu give the taskbar button its minimise and close.
  DWORD style = WS_POPUP | WS_CLIPCHILDREN;
  if (window.minimiseBox) style |= WS_MINIMIZEBOX | WS_SYSMENU;
  if (window.maximiseBox) style |= WS_MAXIMIZEBOX | WS_SYSMENU;
  HWND handle =
      CreateWindowExW(WS_EX_APPWINDOW | WS_EX_CONTROLPARENT, kWindowClass,
                      WideFromGbk(window.caption).c_str(), style, left, top, window.width,
                      window.height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!handle) return nullptr;
  native->self.handle = handle;
  parts[handle] = &native->self;
  if (native->icon) {
    SendMessageW(handle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(native->icon));
    SendMessageW(handle, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(native->icon));
  }
  return native.release();
}

NativeControl* CreateNativeControl(NativeWindow* window, const ControlDescription& control,
                                   NativeControl* parent) {
  Part* holder = parent ? static_cast<Part*>(parent) : &window->self;
  // Labels have no window to hold other controls.
  if (!holder->handle) return nullptr;
  // The control is kept in the window's list even if creation fails, so it is freed with the
  // window.
  window->controls.push_back(std::make_unique<NativeControl>());
  NativeControl* made = window->controls.back().get();
  made->window = window;
  made->control = &control;
  if (!CreateControl(made, holder)) return nullptr;
  // Labels have no handle and stay out of the map.
  if (made->handle) parts[made->handle] = made;
  return made;
}

void DestroyNativeWindow(NativeWindow* window) {
  // The parts stay until the window and its controls are gone, since destroying sends them
  // messages still.
  DestroyWindow(window->self.handle);
  Forget(window);
  // The window owns its controls, and they are freed with it.
  delete window;
}

void ShowNativeWindow(NativeWindow* window) {
  ShowWindow(window->self.handle, SW_SHOW);
  // Showing alone does not always bring the window to the front.
  SetForegroundWindow(window->self.handle);
}

void BringNativeWindowForward(NativeWindow* window) { ShowNativeWindow(window); }

bool NativeWindowVisible(const NativeWindow* window) {
  return IsWindowVisible(window->self.handle);
}

void MinimiseNativeWindow(NativeWindow* window) { ShowWindow(window->self.handle, SW_MINIMIZE); }

WindowRectangle NativeWindowRectangle(const NativeWindow* window) {
  RECT rectangle;
  // An empty rectangle when the window's rectangle cannot be read.
  if (!GetWindowRect(window->self.handle, &rectangle)) return {};
  return {rectangle.left, rectangle.top, rectangle.right - rectangle.left,
          rectangle.bottom - rectangle.top};
}

void PlaceNativeWindow(NativeWindow* window, const WindowRectangle& rectangle) {
  // Moves and sizes only: the z-order and activation stay as they were.
  SetWindowPos(window->self.handle, nullptr, rectangle.left, rectangle.top, rectangle.width,
               rectangle.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

Text NativeWindowCaption(const NativeWindow* window, char32_t* lacking) {
  return GbkFromWide(WindowText(window->self.handle), lacking);
}

void SetNativeWindowCaption(NativeWindow* window, const Text& caption) {
  SetWindowTextW(window->self.handle, WideFromGbk(caption).c_str());
}

Text NativeControlText(const NativeControl* control, char32_t* lacking) {
  return GbkFromWide(ControlText(*control), lacking);
}

void SetNativeControlText(NativeControl* control, const Text& text) {
  SetControlText(control, WideFromGbk(text));
}

void StartNativeMove(NativeWindow* window) {
  // GetAsyncKeyState reads physical buttons, so with swapped buttons the primary one is the right.
  const int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
  if (GetAsyncKeyState(button) >= 0) return;  // the button is already up
  // The window system's own move, as a press on a title bar starts it; it returns once the move
  // has ended.
  POINT at;
  GetCursorPos(&at);
  // Capture is given up first so the system's move loop can take the mouse.
  ReleaseCapture();
  // SendMessageW does not return until the move loop has ended.
  SendMessageW(window->self.handle, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(at.x, at.y));
}

void PostNativeCall(std::function<void()> call) {
  // The posted message owns the copy; it is deleted here only when it could not be posted.
  auto* posted = new std::function<void()>(std::move(call));
  if (!PostMessageW(dispatcher, kRunPosted, 0, reinterpret_cast<LPARAM>(posted))) delete posted;
}

void RunNativeLoop() {
  // quitLoop is cleared on entry and checked only between messages, so QuitNativeLoop takes effect
  // once the current message returns; WM_QUIT or an error from GetMessageW also ends the loop.
  quitLoop = false;
  MSG message;
  while (!quitLoop && GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (PreTranslate(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Does not wake the loop; it stops after the next message it handles.
void QuitNativeLoop() { quitLoop = true; }
