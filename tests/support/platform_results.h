// Results that differ by platform because each platform's own call is the reference there.
#pragma once

// A character outside the Basic Multilingual Plane converted to GBK. Our iconv crossing makes one
// '?' of the character; Windows' WideCharToMultiByte (936) makes one '?' of each UTF-16 unit.
#ifdef _WIN32
inline constexpr char kGbkForOutsideBmp[] = "??";
#else
inline constexpr char kGbkForOutsideBmp[] = "?";
#endif

// What a message box holds of a text too long to show whole: all of it, to scroll through (our
// own box on Qt), or its head and a mark of the cut (Windows' own box, which cannot scroll).
#ifdef _WIN32
inline constexpr bool kMessageBoxHoldsWholeText = false;
#else
inline constexpr bool kMessageBoxHoldsWholeText = true;
#endif
