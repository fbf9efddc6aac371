// The window tests' session on the Windows toolkit. The Windows leg runs in a throw-away Wine
// prefix and home, so whatever the windows store never reaches a tester's own.
#include "tests/support/toolkit_session.h"

#include <windows.h>

#include <map>
#include <utility>

#include "platform/codepage/codepage.h"
#include "platform/toolkit/win32/parts.h"

namespace {

std::map<UINT_PTR, std::function<void()>> soon;

void CALLBACK RunDue(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  auto found = soon.find(timer);
  if (found == soon.end()) return;
  std::function<void()> work = std::move(found->second);
  soon.erase(found);
  work();
}

}  // namespace

void StartToolkit() { InitialiseToolkit(); }

Text G(const char* utf8) { return GbkFromUtf8(utf8); }

void Settle() {
  // Posted work may post more (a destruction after a handler): a few rounds of it.
  for (int round = 0; round < 3; ++round) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(10);
  }
}

void RunSoon(std::function<void()> work) {
  UINT_PTR timer = SetTimer(nullptr, 0, 0, RunDue);
  if (timer) soon[timer] = std::move(work);
}

void CloseFromWindowSystem(const WindowDescription& window) {
  if (HWND handle = HandleOf(window)) PostMessageW(handle, WM_CLOSE, 0, 0);
}
