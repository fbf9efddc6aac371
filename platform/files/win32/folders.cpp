// Paths are GBK whatever the ANSI code page: each crosses to UTF-16 through code page 936 and the
// W calls do the work.
#include "platform/codepage/codepage.h"
#include "platform/files/files.h"
#include "platform/files/win32/wide_files.h"
#include "platform/files/win32/wide_paths.h"

#include <cstring>

// Only the documents folder is served; any other csidl fails. path must hold the result of
// DocumentsGbkPath, which is given MAX_PATH, plus its 0 byte, since memcpy copies both.
bool SHGetSpecialFolderPathA(void* /*owner*/, char* path, int csidl, bool create) {
  if (path == nullptr || csidl != CSIDL_PERSONAL) return false;
  std::optional<std::u16string> folder = WideDocumentsFolder(create);
  if (!folder) return false;
  std::string gbk = DocumentsGbkPath(*folder, MAX_PATH);
  std::memcpy(path, gbk.c_str(), gbk.size() + 1);
  return true;
}

bool CreateDirectoryA(const char* path, const void* /*securityAttributes*/) {
  return path != nullptr && *path != '\0' && WideCreateFolder(WidePath(path));
}

FindHandle FindFirstFileA(const char* fileName, WIN32_FIND_DATAA* found) {
  if (fileName == nullptr || *fileName == '\0' || found == nullptr) return INVALID_HANDLE_VALUE;
  std::optional<WideFoundEntry> entry = WideFindFirst(WidePath(fileName));
  if (!entry) return INVALID_HANDLE_VALUE;
  *found = WIN32_FIND_DATAA();
  found->dwFileAttributes = entry->folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  std::string name = GbkFromUtf16(entry->name);
  std::strncpy(found->cFileName, name.c_str(), MAX_PATH - 1);
  // The search handle goes to the caller, who ends it with FindClose.
  return entry->search;
}

bool FindClose(FindHandle search) { return WideFindClose(search); }

bool DeleteFileA(const char* fileName) {
  return fileName != nullptr && *fileName != '\0' && WideDeleteFile(WidePath(fileName));
}

bool GetSystemSettingsFolderA(char* path, std::uint32_t size) {
  std::optional<std::u16string> folder = WideProgramFolder();
  if (path == nullptr || !folder) return false;
  char32_t lacking = 0;
  std::string gbk = GbkFromUtf16(*folder, &lacking);
  // A folder with a character GBK lacks is refused, and so is one whose bytes plus the 0 byte
  // would not fit in size.
  if (lacking != 0 || gbk.size() >= size) return false;
  std::memcpy(path, gbk.c_str(), gbk.size() + 1);
  return true;
}

std::string ShownPathA(const char* fileName) { return fileName ? fileName : ""; }
