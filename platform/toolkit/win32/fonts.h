// The fonts of window descriptions.
#pragma once

#include <windows.h>

#include "platform/toolkit/window_description.h"

// A new font for the description (the caller deletes it): its face where installed, else a face
// that holds the Chinese characters; height 0 is the default GUI font's 12 pixels. Null when GDI
// cannot make it.
HFONT CreateFontFor(const FontDescription& font);
