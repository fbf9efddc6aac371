// window_texts TITLE: prints the texts of the top-level window titled TITLE and of its child
// windows, one per line in UTF-8, so that a script can read what a message box says. Exit status
// 1 when no such window exists.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string utf8(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                      nullptr, nullptr);
  return utf8;
}

void PrintText(HWND window) {
  std::wstring text(GetWindowTextLengthW(window) + 1, L'\0');
  text.resize(GetWindowTextW(window, text.data(), static_cast<int>(text.size())));
  std::printf("%s\n", Utf8(text).c_str());
}

BOOL CALLBACK PrintChildText(HWND child, LPARAM) {
  PrintText(child);
  return TRUE;
}

}  // namespace

// wmain: the title arrives as UTF-16 whatever the ANSI code page.
int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_texts TITLE\n");
    return 2;
  }
  _setmode(_fileno(stdout), _O_BINARY);  // LF line ends, as the scripts read them
  HWND window = FindWindowW(nullptr, argv[1]);
  if (!window) return 1;
  PrintText(window);
  EnumChildWindows(window, PrintChildText, 0);
  return 0;
}
