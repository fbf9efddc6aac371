// type_into TITLE X Y TEXT: types TEXT (any characters, whatever the keyboard layout of the display
// holds) into the edit box at X Y of the top-level window titled TITLE, a WM_CHAR per UTF-16
// unit as the keyboard delivers it, at the end of what the box holds. Exit status 1 when there is
// no such window or box.
#include <windows.h>

#include <cstdio>

namespace {

struct Search {
  POINT screen;
  HWND box = nullptr;
};

BOOL CALLBACK FindEditAt(HWND child, LPARAM lParam) {
  auto* search = reinterpret_cast<Search*>(lParam);
  wchar_t className[16] = {};
  RECT place;
  if (GetClassNameW(child, className, 16) && lstrcmpiW(className, L"Edit") == 0 &&
      GetWindowRect(child, &place) && PtInRect(&place, search->screen)) {
    search->box = child;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

// wmain: the title and text arrive as UTF-16 whatever the ANSI code page.
int wmain(int argc, wchar_t** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: type_into TITLE X Y TEXT\n");
    return 2;
  }
  HWND window = FindWindowW(nullptr, argv[1]);
  if (!window) return 1;
  Search search;
  search.screen = {_wtoi(argv[2]), _wtoi(argv[3])};
  ClientToScreen(window, &search.screen);
  EnumChildWindows(window, FindEditAt, reinterpret_cast<LPARAM>(&search));
  if (!search.box) return 1;
  const int end = GetWindowTextLengthW(search.box);
  SendMessageW(search.box, EM_SETSEL, end, end);
  for (const wchar_t* unit = argv[4]; *unit; ++unit) SendMessageW(search.box, WM_CHAR, *unit, 1);
  return 0;
}
