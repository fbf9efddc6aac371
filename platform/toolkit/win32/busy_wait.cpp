// The busy wait on Windows: the call runs on a worker thread while this thread keeps dispatching
// everything but user input.
#include "platform/toolkit/busy_wait.h"

#include <windows.h>

#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/blocking/blocking.h"
#include "platform/toolkit/win32/parts.h"

namespace {

bool IsUserInput(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

// While a blocking call runs, user input waits: every input message is held back and posted
// again, in order, once the call is done. The one thing the user can still do is close the
// window the call was made for (its close button, Esc, or the window system's close): that ends
// the call, and the held-back input then closes the window as usual.
struct InputHold {
  HWND window = nullptr;
  std::function<void()> cancel;
  std::vector<MSG> held;

  void Cancel() {
    if (cancel) std::exchange(cancel, nullptr)();
  }

  bool AsksToClose(const MSG& message) const {
    if (!window || GetAncestor(message.hwnd, GA_ROOT) != window) return false;
    if (message.message == WM_KEYDOWN) {
      return message.wParam == VK_ESCAPE && GetKeyState(VK_SHIFT) >= 0 &&
             GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0;
    }
    if (message.message != WM_LBUTTONDOWN) return false;
    const Part* target = PartOf(message.hwnd);
    return target && target->control && target->control->closesWindow;
  }

  void Release() {
    for (const MSG& message : std::exchange(held, {})) {
      if (IsWindow(message.hwnd)) {
        PostMessageW(message.hwnd, message.message, message.wParam, message.lParam);
      }
    }
  }
};

InputHold* activeHold = nullptr;

void WaitBusy(const std::function<void()>& call, const std::function<void()>& cancel) {
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!done || activeHold) {  // no way to wait, or a wait already runs: simply block
    if (done) CloseHandle(done);
    call();
    return;
  }
  InputHold hold{EventWindowHandle(), cancel, {}};
  activeHold = &hold;
  std::thread worker([&call, done] {
    call();
    SetEvent(done);
  });
  HCURSOR previousCursor = SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32514) /* IDC_WAIT */));
  bool quitting = false;
  int quitCode = 0;
  // Paint, timer and window-system messages go on; input is held back until afterwards.
  while (MsgWaitForMultipleObjectsEx(1, &done, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE) !=
         WAIT_OBJECT_0) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        quitting = true;
        quitCode = static_cast<int>(message.wParam);
      } else if (IsUserInput(message.message)) {
        if (hold.AsksToClose(message)) hold.Cancel();
        hold.held.push_back(message);
      } else {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
    }
  }
  worker.join();
  CloseHandle(done);
  activeHold = nullptr;
  SetCursor(previousCursor);
  hold.Release();
  if (quitting) PostQuitMessage(quitCode);
}

}  // namespace

bool BusyWaiting() { return activeHold != nullptr; }

void CancelBusyWaitFor(HWND window) {
  if (activeHold && activeHold->window == window) activeHold->Cancel();
}

void InstallBusyWait() { SetBlockingCallRunner(WaitBusy); }
