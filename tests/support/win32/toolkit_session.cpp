// The window tests' session on the Windows toolkit. The Windows leg runs in a throw-away Wine
// prefix and home, so whatever the windows store never reaches a tester's own.
#include "tests/support/toolkit_session.h"

#include <windows.h>

#include <map>
#include <string>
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

void TypeText(const WindowDescription& window, const char* utf8Control, const char* utf8Text) {
  HWND control = HandleOf(window, G(utf8Control));
  if (!control) return;
  const int end = GetWindowTextLengthW(control);
  SendMessageW(control, EM_SETSEL, end, end);
  std::wstring text(MultiByteToWideChar(CP_UTF8, 0, utf8Text, -1, nullptr, 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8Text, -1, text.data(), static_cast<int>(text.size()));
  text.pop_back();  // the NUL
  // A character outside the BMP comes as its two surrogates, as from the keyboard.
  for (wchar_t unit : text) SendMessageW(control, WM_CHAR, unit, 1);
  Settle();
}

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
