/*
 * Holds the names of the settings file's section and keys, builds its paths, and wraps the Windows
 * profile and file calls. SettingsPath reads DataDirectory on each call, so it gives a usable path
 * only once SetDataDirectory has set it.
 */
#include "app/settings_file.h"

#include "app/data_directory.h"
#include "platform/files/files.h"

#include <vector>

const Text kSettingsSection = "用户信息";
const Text kAccountKey = "帐号";
const Text kStoredPasswordKey = "密码";
const Text kRandomLowKey = "随机小";
const Text kRandomHighKey = "随机大";

namespace {

constexpr int kValueBufferSize = 10240;

// Without its leading spaces and control characters (bytes 1 to 32).
Text WithoutLeadingBlanks(const Text& t) {
  std::size_t start = 0;
  while (start < t.size() && static_cast<unsigned char>(t[start]) <= 32) ++start;
  return t.substr(start);
}

}  // namespace

Text DocumentsFolderText() {
  char folder[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathA(nullptr, folder, CSIDL_PERSONAL, false)) return Text();
  Text text = folder;
  if (TextRight(text, 1) != "\\") text += "\\";
  return text;
}

void SetDataDirectory() { DataDirectory = DocumentsFolderText() + "\\Vormeth"; }

Text SettingsPath() { return DataDirectory + "\\user.ini"; }

Text ReadIniValue(const Text& path, const Text& section, const Text& key) {
  const Text file = WithoutLeadingBlanks(path);
  const Text name = WithoutLeadingBlanks(section);
  const Text entry = WithoutLeadingBlanks(key);
  if (file.empty() || name.empty() || entry.empty()) return Text();
  // A zero-filled buffer and a null default make a missing value read back as empty; a longer
  // value is cut to fit the buffer.
  std::vector<char> buffer(kValueBufferSize, '\0');
  GetPrivateProfileStringA(name.c_str(), entry.c_str(), nullptr, buffer.data(), kValueBufferSize,
                           file.c_str());
  return Text(buffer.data());
}

bool WriteIniValue(const Text& path, const Text& section, const Text& key, const Text& value) {
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path.c_str());
}

bool EnsureDirectoryPath(const Text& path) {
  if (TextMid(path, 2, 1) != ":") return false;
  int pos = 0;
  for (;;) {
    // Each backslash found ends a prefix that is passed to CreateDirectoryA, shortest first. Its
    // result is ignored, so folders that already exist or cannot be made do not stop the loop.
    int p = FindText(path, "\\", {.start = pos + 1});
    if (p == -1) break;
    pos = p;
    CreateDirectoryA(TextLeft(path, pos).c_str(), nullptr);
  }
  return true;
}

bool PathExists(const Text& path) {
  WIN32_FIND_DATAA found;
  FindHandle search = FindFirstFileA(path.c_str(), &found);
  // A name that FindFirstFileA can match counts as existing; the search handle is closed at once.
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}
