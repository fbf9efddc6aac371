/*
 * Wraps the Windows conversion calls, each made twice: first with no buffer to learn the length,
 * then to fill a buffer of that size. The exact conversion converts the whole text once. Only when
 * some character fell back to '?' does it convert characters one by one until it finds the first
 * one lacking.
 */
#include "platform/codepage/win32/code_pages.h"

#include <windows.h>

std::u16string WideFromCodePage(unsigned codePage, std::string_view bytes) {
  if (bytes.empty()) return {};
  int size = static_cast<int>(bytes.size());
  // A length of 0 or less, as for an unknown code page, leaves the result empty.
  int length = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  std::u16string wide(length > 0 ? length : 0, u'\0');
  if (length > 0) {
    MultiByteToWideChar(codePage, 0, bytes.data(), size, reinterpret_cast<wchar_t*>(wide.data()),
                        length);
  }
  return wide;
}

std::string BytesInCodePage(unsigned codePage, std::u16string_view wide) {
  if (wide.empty()) return {};
  auto units = reinterpret_cast<const wchar_t*>(wide.data());
  int size = static_cast<int>(wide.size());
  // UTF-7 and UTF-8 take no default character: they hold every character anyway.
  const char* question = codePage == CP_UTF8 || codePage == CP_UTF7 ? nullptr : "?";
  int length = WideCharToMultiByte(codePage, 0, units, size, nullptr, 0, question, nullptr);
  std::string bytes(length > 0 ? length : 0, '\0');
  if (length > 0) {
    WideCharToMultiByte(codePage, 0, units, size, bytes.data(), length, question, nullptr);
  }
  return bytes;
}

namespace {

// wide in codePage without best fit; whether some character had to become '?'.
std::string NoBestFit(unsigned codePage, std::u16string_view wide, bool* usedDefault) {
  BOOL used = FALSE;
  auto units = reinterpret_cast<const wchar_t*>(wide.data());
  int size = static_cast<int>(wide.size());
  constexpr DWORD kFlags = WC_NO_BEST_FIT_CHARS;
  int length = WideCharToMultiByte(codePage, kFlags, units, size, nullptr, 0, "?", &used);
  std::string bytes(length > 0 ? length : 0, '\0');
  if (length > 0) {
    WideCharToMultiByte(codePage, kFlags, units, size, bytes.data(), length, "?", &used);
  }
  *usedDefault = used != FALSE;
  return bytes;
}

// The UTF-16 units of the character at `at`: a surrogate pair is one character.
std::size_t CharacterUnits(std::u16string_view wide, std::size_t at) {
  bool high = wide[at] >= 0xD800 && wide[at] <= 0xDBFF;
  // A high surrogate followed by a low one is two units. Any other unit, a lone surrogate
  // included, is one.
  return high && at + 1 < wide.size() && wide[at + 1] >= 0xDC00 && wide[at + 1] <= 0xDFFF ? 2 : 1;
}

char32_t CodePoint(std::u16string_view character) {
  if (character.size() == 2) {
    // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000 + ((character[0] - 0xD800) << 10) + (character[1] - 0xDC00);
  }
  bool surrogate = character[0] >= 0xD800 && character[0] <= 0xDFFF;
  return surrogate ? 0xFFFD : character[0];
}

}  // namespace

std::string BytesInCodePageExactly(unsigned codePage, std::u16string_view wide, char32_t* lacking) {
  *lacking = 0;
  if (wide.empty()) return {};
  bool usedDefault = false;
  std::string bytes = NoBestFit(codePage, wide, &usedDefault);
  // Only a text that lacked something is gone through character by character.
  for (std::size_t at = 0; usedDefault && at < wide.size();) {
    std::u16string_view character = wide.substr(at, CharacterUnits(wide, at));
    bool lacked = false;
    // A character that sets lacked when converted alone is one the code page lacks. The returned
    // bytes still come from the whole-text conversion.
    NoBestFit(codePage, character, &lacked);
    if (lacked) {
      *lacking = CodePoint(character);
      break;
    }
    at += character.size();
  }
  return bytes;
}
