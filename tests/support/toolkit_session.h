// What window tests need of the toolkit on either backend: the toolkit started on a 1920 x 1080
// screen, the loop run for a while, and the window system's own close.
#pragma once

#include <functional>

#include "platform/toolkit/toolkit.h"
#include "text/text.h"

// Once per test program: the toolkit on Qt's offscreen platform with one 1920 x 1080 screen and a
// home of its own, or on the display Wine runs on (whose prefix is the Windows leg's own).
void StartToolkit();

// GBK for a UTF-8 literal (these sources are compiled without the GBK execution charset).
Text G(const char* utf8);

// Types utf8Text at the end of the window's control (by its UTF-8 name) a character at a time, as
// the keyboard delivers it: any character at all, whatever GBK holds. Settles afterwards.
void TypeText(const WindowDescription& window, const char* utf8Control, const char* utf8Text);

// Types utf8Text at the end of the window's control (by its UTF-8 name) a character at a time, as
// the keyboard delivers it: any character at all, whatever GBK holds. Settles afterwards.
void TypeText(const WindowDescription& window, const char* utf8Control, const char* utf8Text);

// Lets posted work (deferred destruction, repaints) run.
void Settle();

// Runs `work` from the message loop (whichever loop runs: the main one, a busy wait's, a box's)
// once control is back in it.
void RunSoon(std::function<void()> work);

// Asks the loaded window to close the way the window system does (a taskbar close, Alt+F4).
void CloseFromWindowSystem(const WindowDescription& window);
