// Code page 936 (GBK) to and from UTF-8 and UTF-16, the way text crosses every library boundary.
//
// Every conversion stops at the first U+0000 (or 0 byte). A character the target cannot hold,
// and a byte sequence the source does not allow, each become one '?'. Nothing throws.
#pragma once

#include <string>
#include <string_view>

std::string Utf8FromGbk(std::string_view gbk);
std::string GbkFromUtf8(std::string_view utf8);
std::u16string Utf16FromGbk(std::string_view gbk);
std::string GbkFromUtf16(std::u16string_view utf16);

// The same conversions into GBK, telling what a '?' stands for: *lacking receives the first
// character GBK cannot hold (U+FFFD for a sequence that is no character), 0 when there is none.
// So text typed or passed in can be refused where a '?' would change what it means.
std::string GbkFromUtf8(std::string_view utf8, char32_t* lacking);
std::string GbkFromUtf16(std::u16string_view utf16, char32_t* lacking);
