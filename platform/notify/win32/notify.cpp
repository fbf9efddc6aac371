// A balloon from a notification-area icon of a hidden window; Windows 10 and later show it as a
// toast. The icon stays while the balloon is up, then goes with the window.
#include "platform/notify/notify.h"

#include "platform/codepage/codepage.h"

// <windows.h> first: the other Windows headers build on it.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <string>

namespace {

constexpr wchar_t kWindowClass[] = L"update-steps-notification";
// Long enough to be read; a scheduled run has nothing else to wait for.
constexpr DWORD kShownMilliseconds = 10'000;

// Copies text into a fixed field of NOTIFYICONDATAW, cut to fit.
template <std::size_t N>
void CopyField(wchar_t (&field)[N], const Text& gbk) {
  std::u16string wide = Utf16FromGbk(gbk);
  std::size_t length = std::min(wide.size(), N - 1);
  std::copy(wide.begin(), wide.begin() + length, field);
  field[length] = L'\0';
}

HWND HiddenWindow() {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kWindowClass;
  RegisterClassW(&windowClass);  // fails harmlessly when already registered
  return CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         windowClass.hInstance, nullptr);
}

// Keeps the window's messages flowing while the balloon is shown.
void PumpFor(DWORD milliseconds) {
  DWORD start = GetTickCount();
  for (DWORD passed = 0; passed < milliseconds; passed = GetTickCount() - start) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - passed, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
}

}  // namespace

bool NotifyUser(const Text& title, const Text& message) {
  HWND window = HiddenWindow();
  if (!window) return false;
  NOTIFYICONDATAW icon = {};
  icon.cbSize = sizeof icon;
  icon.hWnd = window;
  icon.uID = 1;
  icon.uFlags = NIF_ICON | NIF_TIP | NIF_INFO;
  icon.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  icon.dwInfoFlags = NIIF_INFO;
  CopyField(icon.szTip, title);
  CopyField(icon.szInfoTitle, title);
  CopyField(icon.szInfo, message);
  bool shown = Shell_NotifyIconW(NIM_ADD, &icon);
  if (shown) {
    PumpFor(kShownMilliseconds);
    Shell_NotifyIconW(NIM_DELETE, &icon);
  }
  DestroyWindow(window);
  return shown;
}
