#include "app/outside_text.h"

#include <cstdio>

Text LackingCharacterProblem(const Text& what, char32_t lacking) {
  if (lacking == 0) return Text();
  char codePoint[16];
  std::snprintf(codePoint, sizeof codePoint, "U+%04X", static_cast<unsigned>(lacking));
  return what + "中的字符 " + codePoint + " 无法使用：只能使用 GBK 字符集中的字符。";
}

Text WithControlsEscaped(const Text& text) {
  // Control bytes are never part of a double-byte GBK character, so bytes can be looked at alone.
  Text escaped;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      escaped += c;
      continue;
    }
    char code[8];
    std::snprintf(code, sizeof code, "\\x%02X", byte);
    escaped += code;
  }
  return escaped;
}
