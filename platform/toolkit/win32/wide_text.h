// GBK Text to and from the UTF-16 of the W calls, through code page 936 whatever the system's
// ANSI code page is.
#pragma once

#include <windows.h>

#include <string>

#include "text/text.h"

std::wstring WideFromGbk(const Text& gbk);
// A character GBK lacks becomes '?'; the first of them goes to *lacking when given (else 0).
Text GbkFromWide(const std::wstring& wide, char32_t* lacking = nullptr);

// A window's text (a caption, an edit box's content) as GetWindowTextW reads it.
std::wstring WindowText(HWND window);
