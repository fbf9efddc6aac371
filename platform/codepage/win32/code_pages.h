// Bytes in a Windows code page to and from UTF-16, the one crossing every win32 backend uses
// (the code page conversion and the stream object's charsets).
#pragma once

#include <string>
#include <string_view>

// bytes in codePage as UTF-16; what the code page does not allow becomes what Windows makes of
// it (U+FFFD for UTF-8). Empty for a code page Windows does not have.
std::u16string WideFromCodePage(unsigned codePage, std::string_view bytes);

// wide as bytes in codePage; a character the code page lacks becomes its default character '?'
// (UTF-8 lacks none). Empty for a code page Windows does not have.
std::string BytesInCodePage(unsigned codePage, std::u16string_view wide);

// wide as bytes in a code page that lacks characters (not UTF-8 or UTF-7), each one it lacks
// becoming '?' and none given a look-alike of its own ("best fit": no 'a' for 'ä');
// *lacking receives the first character it lacks (U+FFFD for a lone surrogate), 0 when none.
std::string BytesInCodePageExactly(unsigned codePage, std::u16string_view wide, char32_t* lacking);
