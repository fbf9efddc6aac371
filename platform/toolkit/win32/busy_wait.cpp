// The Windows backend's busy loop: this thread keeps dispatching everything but user input while
// a blocking call runs on a worker thread.
#include <windows.h>

#include <vector>

#include "platform/toolkit/core.h"
#include "platform/toolkit/win32/parts.h"

namespace {

bool IsUserInput(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

HeldInput KindOf(const MSG& message) {
  if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE && GetKeyState(VK_SHIFT) >= 0 &&
      GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0) {
    return HeldInput::escape;
  }
  return message.message == WM_LBUTTONDOWN ? HeldInput::leftPress : HeldInput::other;
}

// Tells the core what input is held back, on which of our windows and controls.
void Report(const MSG& message) {
  const Part* window = PartOf(GetAncestor(message.hwnd, GA_ROOT));
  if (!window || window->control) return;
  const Part* target = PartOf(message.hwnd);
  NoteHeldInput(window->window->description, target ? target->control : nullptr, KindOf(message));
}

}  // namespace

void RunNativeBusyLoop(const std::atomic<bool>& finished) {
  // Every input message is held back and posted again, in order, once the call is done.
  std::vector<MSG> held;
  HCURSOR previousCursor = SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32514) /* IDC_WAIT */));
  bool quitting = false;
  int quitCode = 0;
  // Paint, timer and window-system messages go on; input is held back until afterwards. The wake
  // is a posted message, so the wait sees it even when the call ended before the wait began.
  while (!finished) {
    MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        quitting = true;
        quitCode = static_cast<int>(message.wParam);
      } else if (IsUserInput(message.message)) {
        Report(message);
        held.push_back(message);
      } else {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
    }
  }
  SetCursor(previousCursor);
  for (const MSG& message : held) {
    if (IsWindow(message.hwnd)) {
      PostMessageW(message.hwnd, message.message, message.wParam, message.lParam);
    }
  }
  if (quitting) PostQuitMessage(quitCode);
}

void WakeNativeLoop() {
  PostNativeCall([] {});
}
