// The Windows backend's message box: Windows' own, and its report to the message watch.
//
// The box grows with its text, and a text of a megabyte would both take seconds to lay out and
// put the OK button far below the screen: what is shown is cut to a size that always fits, and
// the cut is marked.
#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>

#include "platform/toolkit/core.h"
#include "platform/toolkit/win32/wide_text.h"

namespace {

constexpr std::size_t kMostShownUnits = 1500;
constexpr int kMostShownLines = 24;
constexpr wchar_t kCutMark[] = L"\r\n\x2026\x2026";

// The part of the text the box shows. Only its head is ever converted: every character takes at
// most two bytes, so kMostShownUnits * 4 bytes always give more characters than are shown.
std::wstring ShownText(const Text& gbk) {
  const std::size_t length = std::min(gbk.size(), gbk.find('\0'));
  const std::size_t head = std::min(length, kMostShownUnits * 4);
  std::wstring text = WideFromGbk(gbk.substr(0, head));
  std::size_t end = std::min(text.size(), kMostShownUnits);
  int lines = 1;
  for (std::size_t at = 0; at < end; ++at) {
    if (text[at] == L'\n' && ++lines > kMostShownLines) end = at;
  }
  if (end == text.size() && head == length) return text;
  // Never between the two halves of a surrogate pair.
  if (end > 0 && IS_HIGH_SURROGATE(text[end - 1])) --end;
  text.resize(end);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.pop_back();
  return text + kCutMark;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

struct BoxSearch {
  HWND box = nullptr;
  bool othersDisabled = true;
};

BOOL CALLBACK NoteThreadWindow(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<BoxSearch*>(lParam);
  if (!IsWindowVisible(window)) return TRUE;
  if (!search->box && ClassOf(window) == L"#32770") {
    search->box = window;
  } else if (IsWindowEnabled(window)) {
    search->othersDisabled = false;
  }
  return TRUE;
}

BOOL CALLBACK NoteBoxPart(HWND child, LPARAM lParam) {
  auto* shown = reinterpret_cast<ShownMessage*>(lParam);
  if (!IsWindowVisible(child)) return TRUE;
  const std::wstring className = ClassOf(child);
  if (_wcsicmp(className.c_str(), L"Button") == 0) {
    if (shown->buttonCount++ == 0) shown->buttonText = GbkFromWide(WindowText(child));
  } else if (_wcsicmp(className.c_str(), L"Static") == 0) {
    if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      if (SendMessageW(child, STM_GETICON, 0, 0)) shown->hasIcon = true;
    } else if (shown->text.empty()) {
      shown->text = GbkFromWide(WindowText(child));
    }
  }
  return TRUE;
}

// Runs inside the box's own loop: reports the box once it is there, then presses OK.
void CALLBACK WatchBox(HWND, UINT, UINT_PTR timer, DWORD) {
  BoxSearch search;
  EnumThreadWindows(GetCurrentThreadId(), NoteThreadWindow, reinterpret_cast<LPARAM>(&search));
  if (!search.box) return;  // not shown yet: the timer comes again
  KillTimer(nullptr, timer);
  ShownMessage shown;
  shown.caption = GbkFromWide(WindowText(search.box));
  EnumChildWindows(search.box, NoteBoxPart, reinterpret_cast<LPARAM>(&shown));
  shown.modal = GetWindow(search.box, GW_OWNER) == nullptr && search.othersDisabled;
  RECT box, available;
  shown.withinScreen = GetWindowRect(search.box, &box) &&
                       SystemParametersInfoW(SPI_GETWORKAREA, 0, &available, 0) &&
                       box.left >= available.left && box.top >= available.top &&
                       box.right <= available.right && box.bottom <= available.bottom;
  if (MessageWatcher()) MessageWatcher()(shown);
  PostMessageW(search.box, WM_COMMAND, IDOK, 0);
}

}  // namespace

void ShowNativeMessage(const Text& text, const Text& caption) {
  const UINT_PTR timer = MessageWatcher() ? SetTimer(nullptr, 0, 10, WatchBox) : 0;
  HWND active = GetActiveWindow();
  // Task-modal: every window of the program waits for the box, which no window owns.
  MessageBoxW(nullptr, ShownText(text).c_str(), WideFromGbk(caption).c_str(),
              MB_OK | MB_TASKMODAL | MB_SETFOREGROUND);
  if (timer) KillTimer(nullptr, timer);
  // An unowned box hands the activation back to no one in particular: the window that had it
  // takes it again, so its keys (Esc among them) work at once.
  if (active && IsWindow(active)) SetForegroundWindow(active);
}
