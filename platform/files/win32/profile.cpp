// Settings are read through the system's own profile call, so that a file reads exactly as
// Windows reads it. The writer stays ours: the system's writes in place (a crash can leave half a
// file) and takes any argument; ours reads the whole file and replaces it as a whole, keeping a
// UTF-16 file UTF-16.
#include "platform/codepage/win32/code_pages.h"
#include "platform/files/files.h"
#include "platform/files/profile_rules.h"
#include "platform/files/profile_text.h"
#include "platform/files/win32/wide_files.h"
#include "platform/files/win32/wide_paths.h"

#include <vector>

namespace {

constexpr unsigned kAnsiCodePage = 0;  // CP_ACP: the system's, as the A call converts

// A listing of names, each ended by U+0000, in the ANSI code page.
std::vector<std::string> AnsiNames(std::u16string_view list) {
  std::vector<std::string> names;
  while (!list.empty()) {
    std::size_t end = list.find(u'\0');
    names.push_back(BytesInCodePage(kAnsiCodePage, list.substr(0, end)));
    if (end == std::u16string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return names;
}

}  // namespace

// The system's GetPrivateProfileStringA, with the path converted as every other call's is (code
// page 936, drive Y:): the W call, with names and answer crossing the system's ANSI code page as
// the A call crosses them (a byte-for-byte round trip on an ANSI file).
std::uint32_t GetPrivateProfileStringA(const char* section, const char* key,
                                       const char* defaultValue, char* buffer, std::uint32_t size,
                                       const char* fileName) {
  if (buffer == nullptr || size == 0) return 0;
  if (section == nullptr || fileName == nullptr) return CopyOut("", buffer, size);
  std::string_view fallback = TrimTrailingBlanks(defaultValue ? defaultValue : "");
  if (*fileName == '\0') {  // the system would read win.ini
    return key ? CopyOut(fallback, buffer, size) : CopyOutList({}, buffer, size);
  }
  // Windows reads a file with the UTF-8 mark as ANSI; Wine reads it as UTF-8. Such a file is
  // read here as Windows reads it, so that the program reads the same under Wine.
  std::string content;
  if (WideReadFile(WidePath(fileName), &content) == WideReadResult::kRead &&
      content.starts_with("\xEF\xBB\xBF")) {
    return ProfileStringFromFile(section, key, fallback, content, buffer, size);
  }
  auto wide = [](const char* text) { return WideFromCodePage(kAnsiCodePage, text ? text : ""); };
  const std::u16string wideKey = wide(key);
  const std::u16string read = WideProfileString(wide(section), key ? &wideKey : nullptr,
                                                wide(defaultValue), WidePath(fileName), size);
  if (key) return CopyOut(BytesInCodePage(kAnsiCodePage, read), buffer, size);
  return CopyOutList(AnsiNames(read), buffer, size);
}

bool WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* fileName) {
  if (section == nullptr || key == nullptr || fileName == nullptr) return false;
  if (!IsWritableProfileLine(section, key, value ? value : "") || *fileName == '\0') return false;
  std::u16string path = WideWrittenFile(WidePath(fileName));
  std::string content;
  WideReadResult read = WideReadFile(path, &content);
  if (read == WideReadResult::kFailed) return false;
  if (read == WideReadResult::kMissing && value == nullptr) return true;  // nothing to remove
  std::string updated = UpdatedProfile(content, section, key, value);
  if (read == WideReadResult::kRead && updated == content) return true;  // already so
  return WideReplaceFile(path, updated);
}

// Files below the user's profile are the user's own through their security descriptor, which
// the replacing write keeps; there is no mode that would share them.
bool NarrowToOwner(const char*) { return false; }

bool ReadWholeFileA(const char* fileName, std::string* content) {
  if (fileName == nullptr || content == nullptr || *fileName == '\0') return false;
  return WideReadFile(WidePath(fileName), content) == WideReadResult::kRead;
}

bool ReplaceWholeFileA(const char* fileName, std::string_view content) {
  if (fileName == nullptr || *fileName == '\0') return false;
  return WideReplaceFile(WideWrittenFile(WidePath(fileName)), content);
}
