/*
 * Converts between GBK Text and wide strings by way of the code page library's UTF-16, copying
 * code units one for one since wchar_t holds UTF-16 on Windows.
 */
#include "platform/toolkit/win32/wide_text.h"

#include "platform/codepage/codepage.h"

std::wstring WideFromGbk(const Text& gbk) {
  std::u16string wide = Utf16FromGbk(gbk);
  return std::wstring(wide.begin(), wide.end());
}

Text GbkFromWide(const std::wstring& wide, char32_t* lacking) {
  // A local target, so the converter always has somewhere to write even when the caller passes no
  // pointer.
  char32_t lacked;
  Text gbk = GbkFromUtf16(std::u16string(wide.begin(), wide.end()), &lacked);
  if (lacking) *lacking = lacked;
  return gbk;
}

std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}
