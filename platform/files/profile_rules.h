// What the profile calls of every platform share: which writes are refused, how a value is
// handed out and what a write makes of the file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/profile_text.h"

// Arguments that would write a line other than the one asked for are refused: a line break
// anywhere, ']' in the section, '=' in the key, a key that reads as a section, a blank section.
// (A removal checks its section and key with an empty value.)
inline bool IsWritableProfileLine(std::string_view section, std::string_view key,
                                  std::string_view value) {
  auto hasLineBreak = [](std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
  };
  std::size_t keyStart = key.find_first_not_of(" \t");
  return !hasLineBreak(section) && !hasLineBreak(key) && !hasLineBreak(value) &&
         section.find(']') == std::string_view::npos && key.find('=') == std::string_view::npos &&
         keyStart != std::string_view::npos && key[keyStart] != '[' &&
         section.find_first_not_of(" \t") != std::string_view::npos;
}

// Copies at most size - 1 bytes of value and a 0 byte into buffer; the count copied.
inline std::uint32_t CopyOut(std::string_view value, char* buffer, std::uint32_t size) {
  std::size_t count = std::min<std::size_t>(value.size(), size - 1);
  // copy(), not memcpy: an empty view may carry no data pointer at all.
  value.copy(buffer, count);
  buffer[count] = '\0';
  return static_cast<std::uint32_t>(count);
}

// The listing form: each name followed by a 0 byte, then one more 0 byte; the count excludes
// that last one. A list that does not fit is cut as Windows cuts it: size - 2 bytes, two 0 bytes,
// and the count size - 2.
inline std::uint32_t CopyOutList(const std::vector<std::string>& names, char* buffer,
                                 std::uint32_t size) {
  std::string list;
  for (const std::string& name : names) list.append(name).push_back('\0');
  if (list.size() < size) {
    list.copy(buffer, list.size());
    buffer[list.size()] = '\0';
    return static_cast<std::uint32_t>(list.size());
  }
  if (size < 2) return CopyOut("", buffer, size);
  list.copy(buffer, size - 2);
  buffer[size - 2] = buffer[size - 1] = '\0';
  return size - 2;
}

// A default value loses its trailing blanks, as Windows hands it out.
inline std::string_view TrimTrailingBlanks(std::string_view s) {
  std::size_t last = s.find_last_not_of(" \t");
  return last == std::string_view::npos ? std::string_view() : s.substr(0, last + 1);
}

// The file's bytes after a write: key=value set, or key removed when value is null.
inline std::string UpdatedProfile(std::string_view content, const char* section, const char* key,
                                  const char* value) {
  return UpdatedProfileFile(content, section, key,
                            value ? std::optional<std::string_view>(value) : std::nullopt);
}

// GetPrivateProfileStringA's answer read from the file's bytes by our own reader (section not
// null; fallback: the default value, trimmed).
inline std::uint32_t ProfileStringFromFile(const char* section, const char* key,
                                           std::string_view fallback, std::string_view content,
                                           char* buffer, std::uint32_t size) {
  const std::string text = ProfileText(content);
  if (key == nullptr) return CopyOutList(ProfileKeys(text, section), buffer, size);
  std::optional<std::string> value = FindProfileValue(text, section, key);
  return CopyOut(value ? std::string_view(*value) : fallback, buffer, size);
}
